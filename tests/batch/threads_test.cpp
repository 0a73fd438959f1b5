// kestrano-batch's worker threads under hostile conditions, the built
// program run as a child: any number of threads gives the output and the
// messages of one; a process limit that refuses threads costs speed and one
// warning, never a line; a memory limit ends the run with a message, never
// an abort; and the peak memory does not grow with the number of threads.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "batch_child.h"

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr std::size_t kLimit = 4194304;  // the line limit, without the line end
const std::vector<const char *> kThreadCounts = {"2", "3", "8", "64", "256", "1024"};

// Short lines of every kind a block holds: good points, points at a pole
// (warnings), bad fields and too few of them, comments, blank lines, extra
// fields, CRLF and a lone CR (which the reading thread counts as a line
// end without taking the lines apart); `lines` of them, the last without a
// line end.
std::string ShortLines(int lines) {
    std::string text;
    std::uint64_t state = 0x9e3779b97f4a7c15u;
    for (int i = 1; i <= lines; ++i) {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        const std::string n = std::to_string(state % 200000);
        switch (state % 10) {
        case 0: text += "x" + n + " 0 0"; break;
        case 1: text += n + " 7"; break;
        case 2: text += "# group " + n; break;
        case 3: text += ""; break;
        case 4: text += "324000 " + n + " 1"; break;
        case 5: text += n + " " + n + " 10 P" + n + " code"; break;
        default: text += n + ".25 " + n + ".5 " + std::to_string(i % 3000); break;
        }
        if (i < lines) text += state % 7 == 0 ? "\r\n" : state % 11 == 0 ? "\r" : "\n";
    }
    return text;
}

// Lines on both sides of the length at which the reading thread shifts a
// line itself (64 KiB) and of the line limit, good and bad, with LF and
// CRLF, between short lines.
std::string LongLines() {
    std::string text;
    auto point = [](std::size_t size, const char *head) {
        return std::string(head) + std::string(size - 6, 'n') + "\n";
    };
    for (const std::size_t size : {kLimit / 64 - 1, kLimit / 64, kLimit / 64 + 1, kLimit / 32}) {
        text += point(size, "0 0 0 ") + "1 2 3\n" + point(size, "x 0 0 ");
        text += std::string(size - 2, ' ') + "0 0 0\r\n";
    }
    text += std::string(kLimit - 5, ' ') + "0 0 0\r\n" + ShortLines(3000) + "\n";
    text += std::string(kLimit - 5, ' ') + "0 0 0\n" + std::string(kLimit + 1, '7') + "\r\n";
    return text + "0 0 0 " + std::string(kLimit - 6, 'n');
}

struct Input {
    const char *what;
    std::string text;
};

const std::vector<Input> &Inputs() {
    static const std::vector<Input> inputs = {
        {"short lines", ShortLines(40000)},
        {"long lines", LongLines()},
        {"blank lines", std::string(10000, '\n') + "0 0 0"},
        {"one line", "1 2 3"},
        {"nothing", ""},
    };
    return inputs;
}

// Whether `part` is `whole` cut after one of its lines (or empty).
bool LinePrefix(const std::string &part, const std::string &whole) {
    return whole.compare(0, part.size(), part) == 0 && (part.empty() || part.back() == '\n');
}

// `err` without its lines that start with `head`; their number in `count`.
std::string Without(const std::string &err, const std::string &head, int *count) {
    std::string rest;
    for (std::size_t at = 0; at < err.size();) {
        const std::size_t end = std::min(err.find('\n', at), err.size() - 1) + 1;
        if (err.compare(at, head.size(), head) == 0)
            ++*count;
        else
            rest.append(err, at, end - at);
        at = end;
    }
    return rest;
}

const std::string kRefused = "kestrano-batch: warning: cannot start ";
const std::string kOutOfMemory = "kestrano-batch: out of memory\n";

TEST(BatchThreads, AnyCountGivesTheOutputOfOne) {
    for (const Input &input : Inputs()) {
        const Outcome one = RunBatch(With(WorkedShift, {"--threads", "1"}), input.text);
        for (const char *threads : kThreadCounts) {
            const Outcome run = RunBatch(With(WorkedShift, {"--threads", threads}), input.text);
            EXPECT_TRUE(run.out == one.out) << input.what << ", " << threads << " threads";
            EXPECT_EQ(run.err, one.err) << input.what << ", " << threads << " threads";
            EXPECT_EQ(run.status, one.status) << input.what << ", " << threads << " threads";
        }
    }
    // Through a pipe the reader shifts and writes whatever it has each time
    // the input runs dry.
    const Input &input = Inputs()[0];
    const Outcome one = RunBatch(With(WorkedShift, {"--threads", "1"}), input.text);
    Feeder feeder(input.text);
    const Outcome piped = RunWithInput(With(WorkedShift, {"--threads", "1024"}), feeder.ReadEnd);
    feeder.Handed();
    EXPECT_TRUE(piped.out == one.out) << "pipe, 1024 threads";
    EXPECT_EQ(piped.err, one.err) << "pipe, 1024 threads";
}

// A limit on processes (ulimit -u) that refuses worker threads: the run
// goes on with the threads it could start, the reading thread alone at
// worst, with one warning; output, other messages and status are those of
// one thread. The limit counts every process and thread of the user and
// does not bind root, so as root the program runs as the user nobody.
TEST(BatchThreads, ARefusedThreadCostsSpeedNotALine) {
    const bool root = ::geteuid() == 0;
    struct Case {
        const char *threads;
        rlim_t processes;     // the limit; the program itself is one of them
        std::string warning;  // how a warning starts; "": none may come
        bool required;        // no worker can start, so the warning must come
    };
    const std::string alone =
        "warning: cannot start a thread (Resource temporarily unavailable); going on with the "
        "reading thread alone\n";
    std::vector<Case> cases = {{"2", 0, alone, true}, {"1024", 0, alone, true}};
    if (root) {
        // Counts above 0 only where the user has no other process; one
        // thread more may start, or not: a sanitizer's runtime may take it.
        cases.push_back({"1024", 2, "warning: cannot start ", false});
        cases.push_back({"200", 30, "", false});  // more than ever start on few processors
    }
    // LeakSanitizer's check at the exit starts a thread, which the limit refuses.
    const std::vector<std::string> environment = {"LC_ALL=C", "ASAN_OPTIONS=detect_leaks=0"};
    for (const Input &input : Inputs()) {
        const Outcome one = RunBatch(With(WorkedShift, {"--threads", "1"}), input.text);
        for (const Case &c : cases) {
            const ChildLimits limits{{{RLIMIT_NPROC, c.processes}}, root ? 65534 : -1};
            const Outcome run = RunBatch(With(WorkedShift, {"--threads", c.threads}), input.text,
                                         environment, limits);
            if (run.status == 126 || run.status == 127) GTEST_SKIP() << "cannot run as nobody";
            const std::string what = std::string(input.what) + ", " + c.threads +
                                     " threads, at most " + std::to_string(c.processes) +
                                     " processes";
            EXPECT_TRUE(run.out == one.out) << what;
            EXPECT_EQ(run.status, one.status) << what;
            int warnings = 0;
            EXPECT_EQ(Without(run.err, kRefused, &warnings), one.err) << what;
            EXPECT_LE(warnings, c.warning.empty() ? 0 : 1) << what << "\n" << run.err;
            // Any input with a line hands over a block.
            if (c.required && !input.text.empty()) {
                EXPECT_EQ(warnings, 1) << what;
            }
            if (warnings == 1) {
                EXPECT_NE(run.err.find("kestrano-batch: " + c.warning), std::string::npos)
                    << what << "\n"
                    << run.err;
            }
        }
    }
}

// A limit on the address space (ulimit -v) anywhere from too small to
// start to plenty: each run either is that of one thread (with at most one
// warning about a refused thread) or ends with 'out of memory' and status 1
// after whole lines of the output; never a signal.
TEST(BatchThreads, AMemoryLimitEndsTheRunWithAMessage) {
    if (kSanitized) GTEST_SKIP() << "the sanitizers reserve the address space";
    // A limit at which 64 threads once aborted at the first thread.
    for (const Input &input : Inputs()) {
        const Outcome one = RunBatch(With(WorkedShift, {"--threads", "1"}), input.text);
        for (const char *threads : {"64", "1024"}) {
            const Outcome run = RunBatch(With(WorkedShift, {"--threads", threads}), input.text,
                                         {"LC_ALL=C"}, {{{RLIMIT_AS, rlim_t{500000} * 1024}}});
            EXPECT_TRUE(run.out == one.out) << input.what << ", " << threads << " threads";
            EXPECT_EQ(run.err, one.err) << input.what << ", " << threads << " threads";
            EXPECT_EQ(run.status, one.status) << input.what << ", " << threads << " threads";
        }
    }

    // Short lines, then a 3 MiB line that grows the reader's buffer, then more.
    const std::string input =
        ShortLines(5000) + "\n0 0 0 " + std::string(3 * kMiB, 'n') + "\n" + ShortLines(5000);
    const Outcome one = RunBatch(With(WorkedShift, {"--threads", "1"}), input);
    // From the least address space the program starts in (to the MiB; below
    // it the dynamic loader gives up) to a little more than one thread needs.
    auto limited = [&input](const char *threads, rlim_t limit) {
        return RunBatch(With(WorkedShift, {"--threads", threads}), input, {"LC_ALL=C"},
                        {{{RLIMIT_AS, limit}}});
    };
    rlim_t start = 4 * kMiB, enough = start;
    while (start < 256 * kMiB &&
           RunBatch({"--version"}, "", {"LC_ALL=C"}, {{{RLIMIT_AS, start}}}).status != 0) {
        start += kMiB;
    }
    for (enough = start; enough < 256 * kMiB; enough += kMiB) {
        const Outcome run = limited("1", enough);
        if (run.status == one.status && run.out == one.out) break;
    }
    ASSERT_LT(enough, 256 * kMiB);
    // Every MiB for each thread count, half a MiB apart between them.
    for (const char *threads : {"2", "1024"}) {
        int whole = 0, outOfMemory = 0;
        const rlim_t first = start + (threads[0] == '2' ? 0 : kMiB / 2);
        for (rlim_t limit = first; limit <= enough + 8 * kMiB; limit += kMiB) {
            const std::string what = std::string(threads) + " threads, address space " +
                                     std::to_string(limit / 1024) + " KiB";
            const Outcome run = limited(threads, limit);
            ASSERT_TRUE(run.status == one.status || run.status == 1) << what << ": " << run.status;
            int warnings = 0;
            std::string err = Without(run.err, kRefused, &warnings);
            EXPECT_LE(warnings, 1) << what;
            if (run.out == one.out && err == one.err && run.status == one.status) {
                ++whole;
                continue;
            }
            ++outOfMemory;
            ASSERT_TRUE(err.ends_with(kOutOfMemory)) << what << "\n" << run.err.substr(0, 400);
            err.resize(err.size() - kOutOfMemory.size());
            EXPECT_TRUE(LinePrefix(run.out, one.out)) << what;
            EXPECT_TRUE(LinePrefix(err, one.err)) << what;
            EXPECT_EQ(run.status, 1) << what;
        }
        // The limits went from too little to enough.
        EXPECT_GT(whole, 0) << threads << " threads";
        EXPECT_GT(outOfMemory, 0) << threads << " threads";
    }
}

// Peak memory with 1 to 1024 threads over short lines, lines just under the
// 64 KiB at which the reading thread shifts a line itself, and lines of
// 4 MiB: blocks in flight are bounded by the processors and no more workers
// start than blocks wait, so the peak is the same for every thread count.
TEST(BatchThreads, PeakMemoryDoesNotGrowWithTheThreads) {
    if (kSanitized) GTEST_SKIP() << "the sanitizers add memory of their own";
    struct Case {
        const char *what;
        std::string line;
        int lines;
        long boundKilobytes;  // for every thread count
    };
    // clang-format off
    const Case cases[] = {
        {"short lines",        "187200.125 18000.5 100.25 P1\n",                      300000, 12 * 1024},
        {"lines under 64 KiB", "0 0 0 " + std::string(kLimit / 64 - 7, 'n') + "\n",    1000,   16 * 1024},
        {"lines of 4 MiB",     "0 0 0 " + std::string(kLimit - 6, 'n') + "\n",         12,     24 * 1024},
    };
    // clang-format on
    const std::string path = TempPath("peak.txt");
    for (const Case &c : cases) {
        {
            std::FILE *file = std::fopen(path.c_str(), "wb");
            ASSERT_NE(file, nullptr);
            for (int i = 0; i < c.lines; ++i) std::fwrite(c.line.data(), 1, c.line.size(), file);
            std::fclose(file);
        }
        long least = 0, most = 0;
        for (const char *threads : {"2", "1", "8", "64", "256", "1024"}) {
            const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            const int out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
            const auto [status, peak] =
                RunMeasured(With(WorkedShift, {"--threads", threads, path}), in, out, out, 120);
            ::close(in), ::close(out);
            if (status == -1 && peak == 0) GTEST_SKIP() << "no /usr/bin/time";
            EXPECT_EQ(status, 0) << c.what << ", " << threads << " threads";
            EXPECT_LT(peak, c.boundKilobytes) << c.what << ", " << threads << " threads";
            if (std::string(threads) == "1") continue;  // no blocks at all
            least = least == 0 ? peak : std::min(least, peak);
            most = std::max(most, peak);
        }
        // Within the noise of the allocator and of where the reads fall.
        EXPECT_LT(most - least, 1536)
            << c.what << ": peaks from " << least << " to " << most << " kB on 2 to 1024 threads";
    }
    std::remove(path.c_str());
}

}  // namespace
