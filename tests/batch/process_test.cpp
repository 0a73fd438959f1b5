// The built kestrano-batch run as a child process, the way other programs
// drive it: arguments, standard input, environment in; standard output,
// standard error and exit status out.

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <locale.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "kestrano_version.h"

namespace {

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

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

// Starts the program with `args`; its standard streams go to the given
// descriptors. The environment is only `env`, so the caller's locale
// settings cannot leak in.
pid_t Start(const std::vector<std::string> &args, const std::vector<std::string> &env, int in,
            int out, int err) {
    std::vector<char *> argv{const_cast<char *>(KESTRANO_BATCH_PATH)};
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
        ::execve(KESTRANO_BATCH_PATH, argv.data(), envp.data());
        ::_exit(127);
    }
    return pid;
}

int Wait(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

Outcome RunBatch(const std::vector<std::string> &args, const std::string &input = "",
             const std::vector<std::string> &env = {"LC_ALL=C"}) {
    const std::string inPath = TempPath("in"), outPath = TempPath("out"), errPath = TempPath("err");
    WriteFile(inPath, input);
    const int in = ::open(inPath.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    Outcome run;
    run.status = Wait(Start(args, env, in, out, err));
    ::close(in), ::close(out), ::close(err);
    run.out = ReadFile(outPath);
    run.err = ReadFile(errPath);
    for (const std::string &path : {inPath, outPath, errPath}) std::remove(path.c_str());
    return run;
}

const std::vector<std::string> WorkedShift = {"--dx", "-87", "--dy", "-98", "--dz", "-121"};

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string> &more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

bool HasLocale(const char *name) {
    const locale_t l = ::newlocale(LC_NUMERIC_MASK, name, static_cast<locale_t>(nullptr));
    if (l == static_cast<locale_t>(nullptr)) return false;
    ::freelocale(l);
    return true;
}

TEST(BatchProcess, WorkedExamples) {
    struct Case {
        std::vector<std::string> args;
        std::string input;
        std::string output;
    };
    const Case cases[] = {
        {{"--dx", "0", "--dy", "0", "--dz", "0"},           "0 0 0\n",                  "0\t0\t251\n"},
        {WorkedShift,                                        "0 0 0\n187200 18000 0\n",  "-3.94\t-3.17\t164\n187197.73\t17995.28\t51.82\n"},
        {{"--dx=-87", "--dz", "-121", "--dy", "-98"},        "187200 18000 0",           "187197.73\t17995.28\t51.82\n"},
        {{"--a-radius", "6378137", "--a-invf", "298", "--dx", "0", "--dy", "100", "--dz", "0"},
                                                             "0 0 0\n",                  "0\t3.23\t0\n"},
    };
    for (const Case &c : cases) {
        const Outcome run = RunBatch(c.args, c.input);
        EXPECT_EQ(run.out, c.output) << "input [" << c.input << "]";
        EXPECT_EQ(run.err, "") << "input [" << c.input << "]";
        EXPECT_EQ(run.status, 0) << "input [" << c.input << "]";
    }
}

// One output line per input line, whatever happens to each.
TEST(BatchProcess, EveryInputLineGivesOneOutputLine) {
    const Outcome run = RunBatch(WorkedShift,
                             "# survey 12\r\n"
                             "0 0 0\r\n"
                             "\r\n"
                             "abc 0 0\n"
                             "  \t\n"
                             "187200 18000\n"
                             "187200\t18000 0 P1 \tcode 7\r\n"
                             "0 0 %s%n%1\n"
                             "0 1e400 0\n"
                             "0 0 0");
    EXPECT_EQ(run.out,
              "# survey 12\n"
              "-3.94\t-3.17\t164\n"
              "\n"
              "# 'abc' is not a valid floating point value.\n"
              "\n"
              "# Expected latitude, longitude and height, found 2 fields.\n"
              "187197.73\t17995.28\t51.82\tP1\tcode\t7\n"
              "# '%s%n%1' is not a valid floating point value.\n"
              "# Floating point overflow.\n"
              "-3.94\t-3.17\t164\n");
    EXPECT_EQ(run.err,
              "kestrano-batch: line 4: 'abc' is not a valid floating point value.\n"
              "kestrano-batch: line 6: Expected latitude, longitude and height, found 2 fields.\n"
              "kestrano-batch: line 8: '%s%n%1' is not a valid floating point value.\n"
              "kestrano-batch: line 9: Floating point overflow.\n");
    EXPECT_EQ(run.status, 1);
}

// A fault of the computation is a failed record (status 1), not a parameter
// error, even when the parameters make every point fail.
TEST(BatchProcess, FaultsFailRecordsNotTheRun) {
    const Outcome run = RunBatch(With(WorkedShift, {"--b-invf", "0"}), "0 0 0\n# c\n1 2 3\n");
    EXPECT_EQ(run.out, "# Floating point division by zero.\n# c\n# Floating point division by zero.\n");
    EXPECT_EQ(run.status, 1);
}

TEST(BatchProcess, CommandLineAndParameterErrors) {
    struct Case {
        std::vector<std::string> args;
        std::string errContains;
    };
    const Case cases[] = {
        {{"--dx", "0", "--dy", "0"},                                "missing option --dz"},
        {With(WorkedShift, {"--frobnicate"}),                       "unknown option --frobnicate"},
        {With(WorkedShift, {"-x"}),                                 "unknown option -x"},
        {With(WorkedShift, {"--full=yes"}),                         "--full takes no value"},
        {With(WorkedShift, {"--a-invf"}),                           "--a-invf needs a value"},
        {With(WorkedShift, {"--decimal-separator", "ab"}),          "bad decimal separator 'ab'"},
        {With(WorkedShift, {"--decimal-separator", "5"}),           "bad decimal separator '5'"},
        {With(WorkedShift, {"--decimal-separator", ""}),            "bad decimal separator ''"},
        {{"--dx", "1x", "--dy", "0", "--dz", "0"},                  "kestrano-batch: --dx: '1x' is not a valid floating point value.\n"},
        {{"--dx", "%s%n", "--dy", "0", "--dz", "0"},                "kestrano-batch: --dx: '%s%n' is not a valid floating point value.\n"},
        {With(WorkedShift, {"--a-radius", "1e400"}),                "kestrano-batch: --a-radius: Floating point overflow.\n"},
        {With(WorkedShift, {"--b-invf", "x", "--dx", "y"}),         "kestrano-batch: --b-invf: 'x' is not"},
        {With(WorkedShift, {"--a-radius", "6378388,5"}),            "'6378388,5' is not a valid floating point value."},
    };
    for (const Case &c : cases) {
        std::string joined;
        for (const std::string &a : c.args) joined += " [" + a + "]";
        const Outcome run = RunBatch(c.args, "0 0 0\n");
        EXPECT_EQ(run.status, 2) << joined;
        EXPECT_NE(run.err.find(c.errContains), std::string::npos) << joined << "\nstderr: " << run.err;
        EXPECT_EQ(run.out, "") << joined;
    }
}

TEST(BatchProcess, HelpNeedsNoShift) {
    const Outcome run = RunBatch({"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.rfind("Usage: kestrano-batch", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("--version"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("kestrano-batch(1)"), std::string::npos) << run.out;
}

TEST(BatchProcess, VersionAnswersAloneAndReadsNoInput) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string errContains;
    };
    const Case cases[] = {
        {{"--version"},                        0, "kestrano-batch " KESTRANO_VERSION "\n", ""},
        {With(WorkedShift, {"--version"}),     0, "kestrano-batch " KESTRANO_VERSION "\n", ""},
        {{"--version", "/nonexistent/file"},   0, "kestrano-batch " KESTRANO_VERSION "\n", ""},
        {{"--version=1"},                      2, "",                      "--version takes no value"},
        {{"--", "--version"},                  2, "",                      "missing option --dx"},
    };
    for (const Case &c : cases) {
        std::string joined;
        for (const std::string &a : c.args) joined += " [" + a + "]";
        const Outcome run = RunBatch(c.args, "0 0 0\n");
        EXPECT_EQ(run.status, c.status) << joined;
        EXPECT_EQ(run.out, c.out) << joined;
        EXPECT_NE(run.err.find(c.errContains), std::string::npos) << joined << "\nstderr: " << run.err;
    }
}

TEST(BatchProcess, SeveralFilesAndAnUnreadableOne) {
    const std::string good = TempPath("good.txt"), bad = TempPath("bad.txt"),
                      missing = TempPath("missing.txt");
    WriteFile(good, "0 0 0\n");
    WriteFile(bad, "# bad\nx 0 0\n");
    std::remove(missing.c_str());

    Outcome run = RunBatch(With(WorkedShift, {good, missing, bad, good}));
    EXPECT_EQ(run.out, "-3.94\t-3.17\t164\n# bad\n# 'x' is not a valid floating point value.\n-3.94\t-3.17\t164\n");
    EXPECT_EQ(run.err, "kestrano-batch: " + missing + ": No such file or directory\n"
                       "kestrano-batch: " + bad + ": line 2: 'x' is not a valid floating point value.\n");
    EXPECT_EQ(run.status, 1);

    // With one file, lines are not prefixed by its name; "-" is standard input.
    run = RunBatch(With(WorkedShift, {bad}));
    EXPECT_EQ(run.err, "kestrano-batch: line 2: 'x' is not a valid floating point value.\n");
    run = RunBatch(With(WorkedShift, {good, "-"}), "0 0 0 from-stdin\n");
    EXPECT_EQ(run.out, "-3.94\t-3.17\t164\n-3.94\t-3.17\t164\tfrom-stdin\n");
    EXPECT_EQ(run.status, 0);

    run = RunBatch(With(WorkedShift, {"/"}));
    EXPECT_EQ(run.err, "kestrano-batch: /: Is a directory\n");
    EXPECT_EQ(run.status, 1);
    std::remove(good.c_str());
    std::remove(bad.c_str());
}

TEST(BatchProcess, DecimalSeparatorFromOptionOrLocale) {
    const std::string input = "187200,0 18000 0\n1.5 0 0\n";
    const std::string commaOut = "187197,73\t17995,28\t51,82\n# '1.5' is not a valid floating point value.\n";

    Outcome run = RunBatch(With(WorkedShift, {"--decimal-separator", ",", "--a-radius", "6378388,0"}), input);
    EXPECT_EQ(run.out, commaOut);
    EXPECT_EQ(run.status, 1);

    if (!HasLocale("de_DE.UTF-8")) GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    run = RunBatch(WorkedShift, input, {"LC_ALL=de_DE.UTF-8"});
    EXPECT_EQ(run.out, commaOut);
    // LC_NUMERIC alone decides; the option overrides it.
    run = RunBatch(WorkedShift, input, {"LANG=C", "LC_NUMERIC=de_DE.UTF-8"});
    EXPECT_EQ(run.out, commaOut);
    run = RunBatch(With(WorkedShift, {"--decimal-separator", "."}), input, {"LC_ALL=de_DE.UTF-8"});
    EXPECT_EQ(run.out, "# '187200,0' is not a valid floating point value.\n-2.44\t-3.17\t164\n");
}

TEST(BatchProcess, LinesOfAnyLength) {
    const std::string name(3 << 20, 'n');
    const std::string number(1 << 20, '7');
    const Outcome run = RunBatch(WorkedShift, "0 0 0 " + name + "\n" + number + " 0 0\n0 0 0\n");
    EXPECT_EQ(run.out, "-3.94\t-3.17\t164\t" + name + "\n# '" + number +
                           "' is not a valid floating point value.\n-3.94\t-3.17\t164\n");
    EXPECT_EQ(run.status, 1);
}

// A program that feeds one line and waits for its answer must get it: the
// output is flushed whenever the input runs dry.
TEST(BatchProcess, AnswersEachLineBeforeTheNextArrives) {
    int toChild[2], fromChild[2];
    ASSERT_EQ(::pipe2(toChild, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(fromChild, O_CLOEXEC), 0);
    const int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t pid = Start(WorkedShift, {"LC_ALL=C"}, toChild[0], fromChild[1], devnull);
    ::close(toChild[0]), ::close(fromChild[1]), ::close(devnull);

    auto ask = [&](const std::string &line) {
        EXPECT_EQ(::write(toChild[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
        std::string answer;
        while (answer.empty() || answer.back() != '\n') {
            pollfd p{fromChild[0], POLLIN, 0};
            if (::poll(&p, 1, 10000) != 1) return answer + "<no answer within 10 s>";
            char buffer[256];
            const ssize_t n = ::read(fromChild[0], buffer, sizeof buffer);
            if (n <= 0) return answer + "<end of output>";
            answer.append(buffer, static_cast<std::size_t>(n));
        }
        return answer;
    };
    EXPECT_EQ(ask("0 0 0\n"), "-3.94\t-3.17\t164\n");
    EXPECT_EQ(ask("x 0 0\n"), "# 'x' is not a valid floating point value.\n");
    EXPECT_EQ(ask("187200 18000 0 P1\n"), "187197.73\t17995.28\t51.82\tP1\n");
    ::close(toChild[1]);
    ::close(fromChild[0]);
    EXPECT_EQ(Wait(pid), 1);
}

}  // namespace
