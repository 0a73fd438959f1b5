#include "batch_child.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

const char *KestranoBatchPath() { return KESTRANO_BATCH_PATH; }

std::string TempPath(const std::string &name) {
    return ::testing::TempDir() + "kestrano_batch_" + std::to_string(::getpid()) + "_" + name;
}

void WriteFile(const std::string &path, const std::string &content) {
    std::ofstream(path, std::ios::binary) << content;
}

std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

namespace {

constexpr const char *kTimeProgram = "/usr/bin/time";

// Starts `program` with `args` (argv[0] is the program).
pid_t Launch(const char *program, const std::vector<std::string> &args,
             const std::vector<std::string> &env, int in, int out, int err,
             const ChildLimits &limits) {
    std::vector<char *> argv{const_cast<char *>(program)};
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char *> envp;
    for (const std::string &e : env) envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in, STDIN_FILENO);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        if (limits.User != -1) {
            const auto id = static_cast<uid_t>(limits.User);
            if (::setgroups(0, nullptr) != 0 || ::setgid(id) != 0 || ::setuid(id) != 0) {
                ::_exit(126);
            }
        }
        for (const auto &[resource, value] : limits.Resources) {
            const rlimit limit{value, value};
            if (::setrlimit(resource, &limit) != 0) ::_exit(126);
        }
        ::execve(program, argv.data(), envp.data());
        ::_exit(127);
    }
    return pid;
}

}  // namespace

pid_t Start(const std::vector<std::string> &args, const std::vector<std::string> &env, int in,
            int out, int err, const ChildLimits &limits) {
    return Launch(KESTRANO_BATCH_PATH, args, env, in, out, err, limits);
}

std::pair<int, long> RunMeasured(const std::vector<std::string> &args, int in, int out, int err,
                                 int seconds) {
    if (::access(kTimeProgram, X_OK) != 0) return {-1, 0};
    const std::string report = TempPath("peak");
    std::vector<std::string> timed = {"-f", "%M", "-o", report, KESTRANO_BATCH_PATH};
    timed.insert(timed.end(), args.begin(), args.end());
    const int status =
        WaitBounded(Launch(kTimeProgram, timed, {"LC_ALL=C"}, in, out, err, {}), seconds).first;
    // The last line is the figure; a line before it tells a status other than 0.
    std::string text = ReadFile(report);
    std::remove(report.c_str());
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return {status, std::atol(text.substr(text.rfind('\n') + 1).c_str())};
}

int Wait(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::pair<int, long> WaitBounded(pid_t pid, int seconds) {
    int status = 0;
    rusage usage{};
    for (int tick = 0; tick < seconds * 100; ++tick) {
        const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) {
            return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
                    usage.ru_maxrss};
        }
        ::usleep(10000);
    }
    ::kill(pid, SIGKILL);
    ::wait4(pid, &status, 0, &usage);
    return {-1, usage.ru_maxrss};
}

Outcome RunWithInput(const std::vector<std::string> &args, int in,
                     const std::vector<std::string> &env, const ChildLimits &limits) {
    const std::string outPath = TempPath("out"), errPath = TempPath("err");
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    Outcome run;
    const pid_t pid = Start(args, env, in, out, err, limits);
    ::close(out), ::close(err);
    run.status = Wait(pid);
    run.out = ReadFile(outPath);
    run.err = ReadFile(errPath);
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    return run;
}

Outcome RunBatch(const std::vector<std::string> &args, const std::string &input,
                 const std::vector<std::string> &env, const ChildLimits &limits) {
    const std::string inPath = TempPath("in");
    WriteFile(inPath, input);
    const int in = ::open(inPath.c_str(), O_RDONLY | O_CLOEXEC);
    Outcome run = RunWithInput(args, in, env, limits);
    ::close(in);
    std::remove(inPath.c_str());
    return run;
}

std::string Ask(int toChild, int fromChild, const std::string &line) {
    EXPECT_EQ(::write(toChild, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    std::string answer;
    while (answer.empty() || answer.back() != '\n') {
        pollfd p{fromChild, POLLIN, 0};
        if (::poll(&p, 1, 10000) != 1) return answer + "<no answer within 10 s>";
        char buffer[256];
        const ssize_t n = ::read(fromChild, buffer, sizeof buffer);
        if (n <= 0) return answer + "<end of output>";
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    return answer;
}

std::string AskLines(int toChild, int fromChild, const std::string &lines, std::size_t answers) {
    // As much at a time as the pipe takes, as a program that writes its
    // lines in one go does.
    const int flags = ::fcntl(toChild, F_GETFL);
    ::fcntl(toChild, F_SETFL, flags | O_NONBLOCK);
    std::size_t written = 0, ends = 0;
    std::string answer;
    while (ends < answers) {
        pollfd p[2] = {{fromChild, POLLIN, 0}, {toChild, POLLOUT, 0}};
        const nfds_t count = written < lines.size() ? 2 : 1;
        if (::poll(p, count, 10000) <= 0) {
            ::fcntl(toChild, F_SETFL, flags);
            return answer + "<no answer within 10 s>";
        }
        if (count == 2 && (p[1].revents & POLLOUT)) {
            const ssize_t n = ::write(toChild, lines.data() + written, lines.size() - written);
            if (n > 0) written += static_cast<std::size_t>(n);
        }
        if (p[0].revents & (POLLIN | POLLHUP)) {
            char buffer[4096];
            const ssize_t n = ::read(fromChild, buffer, sizeof buffer);
            if (n <= 0) {
                ::fcntl(toChild, F_SETFL, flags);
                return answer + "<end of output>";
            }
            answer.append(buffer, static_cast<std::size_t>(n));
            ends += static_cast<std::size_t>(std::count(buffer, buffer + n, '\n'));
        }
    }
    ::fcntl(toChild, F_SETFL, flags);
    return answer;
}

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string> &more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

std::string Joined(const std::vector<std::string> &args) {
    std::string joined;
    for (const std::string &a : args) joined += " [" + a + "]";
    return joined;
}

std::vector<std::string> Split(const std::string &text, char at) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, at)) parts.push_back(part);
    return parts;
}

Feeder::Feeder(std::string text) {
    const std::size_t total = text.size();
    Begin(std::move(text), total, false);
}

Feeder::Feeder(std::string piece, std::size_t total) { Begin(std::move(piece), total, total == 0); }

void Feeder::Begin(std::string piece, std::size_t total, bool endless) {
    int fds[2];
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    ReadEnd = fds[0];
    const int writeEnd = fds[1];
    // A write to a pipe whose reader has gone must fail, not kill the test.
    std::signal(SIGPIPE, SIG_IGN);
    thread_ = std::thread([writeEnd, piece = std::move(piece), total, endless] {
        // Whole copies of the piece in one buffer, so that small pieces still
        // go out in large writes; nothing to send when it is empty.
        std::string chunk = piece;
        while (!piece.empty() && chunk.size() < (1 << 16)) chunk += piece;
        std::size_t at = 0;  // where in `chunk` the next write starts
        for (std::size_t sent = 0; !chunk.empty() && (endless || sent < total);) {
            const std::size_t rest = chunk.size() - at;
            const std::size_t size = endless ? rest : std::min(rest, total - sent);
            const ssize_t n = ::write(writeEnd, chunk.data() + at, size);
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
            at = (at + static_cast<std::size_t>(n)) % chunk.size();
        }
        ::close(writeEnd);
    });
}

Feeder::~Feeder() {
    if (ReadEnd >= 0) ::close(ReadEnd);
    thread_.join();
}

void Feeder::Handed() {
    ::close(ReadEnd);
    ReadEnd = -1;
}
