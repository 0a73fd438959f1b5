// kestrano-batch: the Calculate command over a file of points.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "exceptions.h"
#include "linereader.h"
#include "msgtext.h"
#include "numtext.h"
#include "options.h"
#include "record.h"

namespace {

constexpr int kStatusOk = 0;
constexpr int kStatusFailed = 1;
constexpr int kStatusUsage = 2;
constexpr std::size_t kOutputChunk = std::size_t{1} << 20;

// Texts that may hold user data are written as bytes, never used as formats.
void WriteStderr(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
}

void Complain(std::string_view text) {
    std::string line = "kestrano-batch: ";
    line += text;
    line += '\n';
    WriteStderr(line);
}

int UsageError(std::string_view what) {
    Complain(what);
    WriteStderr("Usage: kestrano-batch --dx TEXT --dy TEXT --dz TEXT [OPTION...] [FILE...]\n"
                "Try 'kestrano-batch --help' for more information.\n");
    return kStatusUsage;
}

// A file or program name for a message: escaped, but whole.
std::string Name(std::string_view name) { return MessageQuote(name, std::string_view::npos); }

// Thrown once standard output cannot be written: the output is incomplete
// and nothing more can reach it, so the program ends at once.
struct OutputFailed {};

// Standard output through one large buffer, written with write(2) so that a
// failure (a full disk, a reader that went away) is noticed when it happens.
class Output {
public:
    std::string Buffer;

    Output() { Buffer.reserve(kOutputChunk + 4096); }

    // Writes the buffer out. @exception OutputFailed after reporting the
    // first failed write.
    void Flush() {
        std::size_t done = 0;
        while (done < Buffer.size()) {
            const ssize_t n = ::write(STDOUT_FILENO, Buffer.data() + done, Buffer.size() - done);
            if (n >= 0) {
                done += static_cast<std::size_t>(n);
            } else if (errno != EINTR) {
                Complain(std::string("write error: ") + std::strerror(errno));
                throw OutputFailed();
            }
        }
        Buffer.clear();
    }
};

const char *ParameterOption(ParameterField field) {
    switch (field) {
    case ParameterField::BRadius: return "--b-radius";
    case ParameterField::BInvF: return "--b-invf";
    case ParameterField::ARadius: return "--a-radius";
    case ParameterField::AInvF: return "--a-invf";
    case ParameterField::dX: return "--dx";
    case ParameterField::dY: return "--dy";
    case ParameterField::dZ: return "--dz";
    }
    return "";
}

// Runs every line of one input through `processor`. Returns false when a
// record failed or the input could not be read. Line messages carry the
// input's name only when several inputs were given.
// @exception OutputFailed when standard output cannot be written.
bool ProcessInput(int fd, const std::string &name, bool nameLines,
                  const RecordProcessor &processor, Output &output) {
    bool allGood = true;
    LineReader reader(fd, [&output] { output.Flush(); });
    const std::string prefix = nameLines ? Name(name) + ": " : std::string();
    std::string error;
    std::size_t lineNumber = 0;
    while (const std::optional<std::string_view> line = reader.Next()) {
        ++lineNumber;
        std::string complaint;
        if (reader.Overlong()) {
            // One failed record, like any other, so the output stays aligned.
            error = ErrorBoxText("line " + std::to_string(lineNumber) + " is longer than " +
                                 std::to_string(kMaxLineBytes) + " bytes");
            output.Buffer += "# ";
            output.Buffer += error;
            complaint = prefix + error;
        } else if (processor.Process(*line, output.Buffer, error) == RecordKind::Failed) {
            complaint = prefix + "line " + std::to_string(lineNumber) + ": " + error;
        }
        output.Buffer += '\n';
        if (!complaint.empty()) {
            allGood = false;
            // The output up to this record goes first: on a terminal the two
            // streams stay in order, and output that cannot be written stops
            // the program before it reports a single line it could not write.
            output.Flush();
            Complain(complaint);
        } else if (output.Buffer.size() >= kOutputChunk) {
            output.Flush();
        }
    }
    if (reader.Error() != 0) {
        Complain(Name(name) + ": " + std::strerror(reader.Error()));
        return false;
    }
    return allGood;
}

// The whole run after the command line was read.
// @exception OutputFailed when standard output cannot be written.
int Run(const BatchOptions &options) {
    Output output;
    if (options.Help) {
        output.Buffer = kUsage;
        output.Flush();
        return kStatusOk;
    }

    DecimalSeparator sep = DecimalSeparatorFromLocale();
    if (options.DecimalSeparator) {
        const std::optional<DecimalSeparator> chosen =
            DecimalSeparator::FromText(*options.DecimalSeparator);
        if (!chosen) {
            return UsageError("bad decimal separator '" + MessageQuote(*options.DecimalSeparator) +
                              "' (one printable character; not a digit, blank, '#', sign or "
                              "exponent letter)");
        }
        sep = *chosen;
    }

    ParameterTexts texts;
    texts.BRadius = options.BRadius;
    texts.BInvF = options.BInvF;
    texts.ARadius = options.ARadius;
    texts.AInvF = options.AInvF;
    texts.dX = *options.dX;
    texts.dY = *options.dY;
    texts.dZ = *options.dZ;
    BatchParameters params;
    ParameterField failed = ParameterField::BRadius;
    try {
        params = ReadParameters(texts, sep, &failed);
    } catch (const Exception &e) {
        Complain(std::string(ParameterOption(failed)) + ": " + ErrorBoxText(MessageForLog(e)));
        return kStatusUsage;
    }

    const RecordProcessor processor(params, sep, options.Full);
    bool allGood = true;
    if (options.Files.empty()) {
        allGood = ProcessInput(STDIN_FILENO, "-", false, processor, output);
    } else {
        const bool nameLines = options.Files.size() > 1;
        for (const std::string &file : options.Files) {
            if (file == "-") {
                if (!ProcessInput(STDIN_FILENO, file, nameLines, processor, output)) allGood = false;
                continue;
            }
            const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                Complain(Name(file) + ": " + std::strerror(errno));
                allGood = false;
                continue;
            }
            if (!ProcessInput(fd, file, nameLines, processor, output)) allGood = false;
            ::close(fd);
        }
    }
    output.Flush();
    return allGood ? kStatusOk : kStatusFailed;
}

}  // namespace

int main(int argc, char **argv) {
    const ParsedCommandLine parsed = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.Error.empty()) return UsageError(parsed.Error);
    try {
        return Run(parsed.Options);
    } catch (const OutputFailed &) {
        return kStatusFailed;  // reported where it happened
    }
}
