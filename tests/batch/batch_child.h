#pragma once
// The built kestrano-batch run as a child process, the way other programs
// drive it: arguments, standard input and environment in; standard output,
// standard error and exit status out. Shared by the process and real-data
// tests; the program's path comes from KESTRANO_BATCH_PATH, set where this
// file's .cpp is built.

#include <cstddef>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <sys/types.h>

// What a finished run left behind.
struct Outcome {
    int status = -1;  // exit status, or 128 + the signal that ended it
    std::string out;
    std::string err;
};

// Where the built program lies.
const char *KestranoBatchPath();

// A file name in the test's temporary folder, unique to this process, so
// test programs running side by side do not share files.
std::string TempPath(const std::string &name);

// Writes `content` to `path` as it is (no line-end translation).
void WriteFile(const std::string &path, const std::string &content);

// The whole of the file at `path`; empty when it cannot be read.
std::string ReadFile(const std::string &path);

// What the child is held to, set between fork and exec: resource limits
// (setrlimit, soft and hard alike) and, when User is not -1, a user and group
// number to run as, set first (only root may; a process limit does not bind
// root). A child that cannot be set up ends with status 126.
struct ChildLimits {
    std::vector<std::pair<int, rlim_t>> Resources;  // RLIMIT_AS, RLIMIT_NPROC, ...
    int User = -1;
};

// Whether the program under test is built with AddressSanitizer or
// ThreadSanitizer (as this test is): they reserve terabytes of address
// space and add memory of their own, so address-space limits and peak
// memory figures mean nothing there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

// Starts the program with `args`; its standard streams go to the given
// descriptors. The environment is only `env`, so the caller's locale
// settings cannot leak in. The caller closes its own copies of the
// descriptors and waits for the returned child.
pid_t Start(const std::vector<std::string> &args, const std::vector<std::string> &env, int in,
            int out, int err, const ChildLimits &limits = {});

// Runs the program through /usr/bin/time, its standard streams on the given
// descriptors, for at most `seconds`; its exit status and its peak memory in
// kilobytes, or {-1, 0} when there is no /usr/bin/time (Debian: time). A
// child's ru_maxrss counts the memory its parent had when it forked, so a
// test that holds large inputs cannot measure a small program itself;
// /usr/bin/time is small.
std::pair<int, long> RunMeasured(const std::vector<std::string> &args, int in, int out, int err,
                                 int seconds);

// Waits for the child to end, however long it takes; its exit status, or
// 128 + the signal that ended it.
int Wait(pid_t pid);

// Waits at most `seconds` for the child; kills it when it does not end.
// Returns the exit status (128 + signal; -1 when it had to be killed) and
// its peak memory in kilobytes.
std::pair<int, long> WaitBounded(pid_t pid, int seconds);

// Runs the program with standard input read from `in` (any descriptor,
// left open) and the environment `env`.
Outcome RunWithInput(const std::vector<std::string> &args, int in,
                     const std::vector<std::string> &env = {"LC_ALL=C"},
                     const ChildLimits &limits = {});

// Runs the program with `input` as its standard input and the environment
// `env`.
Outcome RunBatch(const std::vector<std::string> &args, const std::string &input = "",
                 const std::vector<std::string> &env = {"LC_ALL=C"},
                 const ChildLimits &limits = {});

// Writes `line` to the child's standard input (`toChild`) and reads its
// standard output (`fromChild`) up to a line end. When none comes within
// 10 seconds, or the output ends, what arrived is returned with
// "<no answer within 10 s>" or "<end of output>" after it.
std::string Ask(int toChild, int fromChild, const std::string &line);

// Ask with many lines at once: writes `lines` while reading standard output,
// so that neither pipe fills up with the other waiting, until `answers` line
// ends have come (or 10 seconds pass without output, or the output ends,
// said as for Ask).
std::string AskLines(int toChild, int fromChild, const std::string &lines, std::size_t answers);

// `args` with `more` after them.
std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string> &more);

// The arguments each in brackets, to show in a failure: " [--dx] [1]".
std::string Joined(const std::vector<std::string> &args);

// `text` cut at each `at` (a last empty part after a final `at` is dropped).
std::vector<std::string> Split(const std::string &text, char at);

// The worked shift ED50 -> WGS 84 of EPSG:1133 given as texts. Inline, so it
// is set up before any variable of a test file that is built from it.
inline const std::vector<std::string> WorkedShift = {"--dx", "-87", "--dy", "-98", "--dz", "-121"};

// What a run with --dx/--dy/--dz and no ellipsoid B option (WorkedShift
// alone) says first on standard error.
inline const std::string DefaultBWarning =
    "kestrano-batch: warning: ellipsoid B is 6378137 / 298, the window's default, as no "
    "--b-radius, --b-invf or --b-ellipsoid is given; WGS 84 as the registry has it "
    "(1/f = 298.257223563) is --b-ellipsoid EPSG:7030\n";

// What a run with arc-seconds in says last when all its `points` shifted lie
// within 180 arc-seconds of latitude 0, longitude 0.
inline std::string NearZeroWarning(int points) {
    return std::string("kestrano-batch: warning: ") +
           (points == 1 ? "the point lies" : "all " + std::to_string(points) + " points lie") +
           " within 180 arc-seconds (0.05 degrees) of latitude 0, longitude 0, as decimal degrees "
           "read as arc-seconds do; if they are degrees, give --angles deg\n";
}

// Feeds text into a pipe from a thread of its own and closes the pipe at
// the end; ends early once nobody reads any more. SIGPIPE is ignored from
// then on, so that a write to a pipe whose reader has gone fails instead of
// killing the test.
class Feeder {
public:
    // Feeds `text` once (nothing when it is empty).
    explicit Feeder(std::string text);
    // Feeds `piece` again and again: `total` bytes, or without end when 0.
    // `piece` must not be empty.
    Feeder(std::string piece, std::size_t total);
    ~Feeder();
    Feeder(const Feeder &) = delete;
    Feeder &operator=(const Feeder &) = delete;

    // The pipe's read end, for the child's standard input; closed here once
    // the child has it, so the feeder sees when the child is gone.
    void Handed();
    int ReadEnd = -1;

private:
    // Sends `total` bytes taken from `piece` over and over, or without end
    // when `endless`.
    void Begin(std::string piece, std::size_t total, bool endless);

    std::thread thread_;
};
