#include "inputs.h"

#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "exceptions.h"
#include "linereader.h"
#include "parallel.h"
#include "point_header.h"
#include "recordjob.h"

namespace {

// Records are handed to the workers in blocks of about this many bytes or
// records, whichever comes first: large enough to make the hand-over cheap,
// small enough that 2 x processors of them stay a few megabytes.
constexpr std::size_t kBlockBytes = std::size_t{64} << 10;
constexpr std::size_t kBlockLines = 2048;
// Records longer than this are not handed to the workers.
constexpr std::size_t kLongLine = std::size_t{64} << 10;
// Input held by the blocks in flight, whatever the number of threads.
constexpr std::size_t kBytesInFlight = std::size_t{8} << 20;

// Passes a byte order mark at the start of an input through to `out` and
// takes it off the line, so the first line reads like any other (and a
// header's first name is matched without it).
std::string_view TakeByteOrderMark(std::string_view line, std::uint64_t number, std::string &out) {
    if (number != 1 || !line.starts_with(kByteOrderMark)) return line;
    out += kByteOrderMark;
    return line.substr(kByteOrderMark.size());
}

// A limit on processes or memory that refuses a worker thread costs speed,
// never a line: the run goes on with the threads it has (BlockPipeline).
void WarnThreadRefused(unsigned running, int error) {
    std::string text = running == 0 ? "warning: cannot start a thread ("
                                    : "warning: cannot start another thread (";
    text += std::strerror(error);
    text += "); going on with ";
    text += running == 0
                ? std::string("the reading thread alone")
                : std::to_string(running) + (running == 1 ? " worker thread" : " worker threads");
    Complain(text);
}

// Whether a read(2) on `fd` would return at once (data or end of input).
bool InputReady(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

struct Inputs {
    const RecordRules &Rules;
    LineJob &Job;  // the reading thread's own
    Reporter &Report;
    Output &Out;
    BlockPipeline *Workers;  // null: every record on this thread
    // The layout of the input being read: the rules' own, with the columns
    // and field count of its header. Changed only while no block is in
    // flight (at the header, the first record), so workers only read it.
    PointLayout &Layout;
    std::string Prefix;  // the input's name and ": " in messages, when several are given

    // Shifts and writes everything read so far: the blocks in flight, then
    // the output.
    void Settle() {
        if (Workers) Workers->Drain();
        Out.Flush();
    }
};

// Takes the records of one input, as its lines come, to their jobs: the
// header here, long records here in their turn, the others in blocks to the
// workers. Records travel with their line ends, which their output records
// keep.
class RecordFeed {
public:
    explicit RecordFeed(Inputs &in) : in_(in), joiner_(in.Rules.Layout.Delimiter) {
        in_.Layout = in_.Rules.Layout;
        headerPending_ = in_.Rules.Header;
    }

    // The next physical line, with its line end (cut at the line limit,
    // without one, when `overlong`).
    void Line(std::string_view line, bool overlong) {
        ++lineNumber_;
        if (lineNumber_ == 1) {
            // Nothing but a byte order mark: an empty input, as a truly empty
            // file is (no header to find the columns in, nothing written).
            if (line == kByteOrderMark) return;
            if (const std::string_view encoding = WideEncodingOf(line); !encoding.empty()) {
                refusal_ = "its byte order mark says " + std::string(encoding) +
                           "; kestrano-batch reads UTF-8: save the file as UTF-8";
                return;
            }
        }
        // Everything of the inputs before is written already, so the mark
        // goes out in its place; before a header, with the header (an input
        // whose header fails the run writes nothing).
        line = TakeByteOrderMark(line, lineNumber_, headerPending_ ? mark_ : in_.Out.Buffer);
        lineEnd_ = LineEndOf(line);
        if (in_.Rules.Layout.Syntax != PointSyntax::Csv) {
            Record(line, lineNumber_, overlong ? Longer(lineNumber_) : std::string());
        } else if (joiner_.Add(line, overlong)) {
            Joined();
        }
    }

    // Whether the input may go on in whole lines (WholeLines): once its first
    // line and its header are read, for lines that are records (not CSV,
    // where a quoted field may hold a line break), with workers to take
    // them apart.
    bool TakesWholeLines() const {
        return in_.Workers && lineNumber_ > 0 && !headerPending_ &&
               in_.Rules.Layout.Syntax != PointSyntax::Csv;
    }

    // Whole lines, each a record with its line end (LineReader::NextLines),
    // handed to the workers as they are: the reading thread only counts
    // them, so that each block knows its first line's number.
    void WholeLines(std::string_view lines) {
        BlockPipeline &workers = *in_.Workers;
        if (workers.Current().Lines() > 0) workers.Submit();
        const std::size_t count = CountLines(lines);
        LineBlock &block = workers.Current();
        block.FirstLine = lineNumber_ + 1;
        block.SetWholeLines(lines, count);
        lineNumber_ += count;
        lastEnd_ = lines.ends_with("\r\n") ? "\r\n" : "\n";
        workers.Submit();
    }

    // Why the input is refused whole (an encoding other than UTF-8), found
    // at its first line; empty when it is read. Nothing of a refused input
    // is taken: its reading stops.
    const std::string &Refusal() const { return refusal_; }

    // At the end of the input: a record a quote left open ends here.
    void End() {
        if (in_.Rules.Layout.Syntax == PointSyntax::Csv && joiner_.Finish()) Joined();
    }

private:
    static std::string Longer(std::uint64_t number) {
        return "line " + std::to_string(number) + " is longer than " +
               std::to_string(kMaxLineBytes) + " bytes";
    }

    // The line end text as a literal: it outlives the line it came from.
    static std::string_view Lasting(std::string_view lineEnd) {
        return lineEnd == "\r\n" ? "\r\n" : lineEnd == "\r" ? "\r" : "\n";
    }

    void Joined() {
        const bool overlong = joiner_.RecordEnd() == CsvRecordJoiner::End::Overlong;
        Record(joiner_.Record(), joiner_.FirstLine(),
               overlong ? joiner_.OverlongMessage() : std::string());
    }

    // One record starting on line `number`, with its line end; `unread` is
    // the failure text of a record longer than the limit (cut, its line end
    // that of the line just read, if known), else empty. A record without a
    // line end (the last line of an input without one; a cut one) is
    // written with the input's line end before it, "\n" before any.
    void Record(std::string_view record, std::uint64_t number, const std::string &unread) {
        const std::string_view lineEnd = unread.empty() ? LineEndOf(record) : lineEnd_;
        if (!lineEnd.empty()) {
            lastEnd_ = Lasting(lineEnd);
        } else if (unread.empty()) {
            ended_.assign(record);
            ended_ += lastEnd_;
            record = ended_;
        }
        if (headerPending_) {
            headerPending_ = false;
            Header(record, number, unread);
            return;
        }
        BlockPipeline *workers = in_.Workers;
        if (workers && unread.empty() && record.size() <= kLongLine) {
            LineBlock &block = workers->Current();
            if (block.Lines() == 0) block.FirstLine = number;
            if (in_.Rules.Layout.Syntax == PointSyntax::Csv)
                block.AddRecord(record, number);
            else
                block.AddLine(record);
            if (block.Lines() >= kBlockLines || block.Text.size() >= kBlockBytes) workers->Submit();
            return;
        }
        // Copying a long record into a block would cost more than shifting
        // it: it is done here, in its turn, straight from the reader.
        if (workers) workers->Drain();
        RunHere(record, number, unread);
    }

    void RunHere(std::string_view record, std::uint64_t number, const std::string &unread) {
        if (unread.empty())
            in_.Job.Run(record, number, in_.Out.Buffer, events_);
        else
            in_.Job.Unread(unread, lastEnd_, number, in_.Out.Buffer, events_);
        if (!events_.empty()) {
            in_.Report.Report(events_);
            events_.clear();
        } else {
            in_.Out.FlushIfFull();
        }
    }

    // The header, with its line end: its names give the columns (--columns
    // by name) and, for CSV, the field count rows are padded to; it is
    // written back with the names of the appended fields. Nothing of this
    // input is in flight yet. A header longer than the limit fails like a
    // record; its names are those of the part that was kept.
    void Header(std::string_view header, std::uint64_t number, const std::string &unread) {
        const std::string_view lineEnd = unread.empty() ? LineEndOf(header) : std::string_view();
        const std::string_view names = header.substr(0, header.size() - lineEnd.size());
        const std::vector<std::string> fields = HeaderNames(in_.Layout, names);
        if (in_.Rules.Columns) {
            const ColumnsChoice choice =
                ResolveColumns(*in_.Rules.Columns, &fields, in_.Layout.Columns.TwoD());
            if (!choice.Error.empty()) {
                in_.Out.Flush();
                throw Exception(in_.Prefix + choice.Error);
            }
            if (!choice.Warnings.empty()) in_.Out.Flush();
            for (const std::string &warning : choice.Warnings)
                Complain(in_.Prefix + "warning: " + warning);
            in_.Layout.Columns = choice.Columns;
        }
        if (in_.Layout.Syntax == PointSyntax::Csv) in_.Layout.FieldCount = fields.size();
        in_.Out.Buffer += mark_;
        if (!unread.empty()) {
            RunHere(header, number, unread);
            return;
        }
        in_.Job.Processor().AppendHeader(names, in_.Out.Buffer);
        in_.Out.Buffer += lineEnd;
        in_.Out.FlushIfFull();
    }

    Inputs &in_;
    CsvRecordJoiner joiner_;  // CSV: counts the lines itself, so one per input
    std::uint64_t lineNumber_ = 0;
    bool headerPending_ = false;
    std::string mark_;  // the byte order mark before the header, if any
    std::vector<LineEvent> events_;
    std::string_view lineEnd_;         // the line end of the line just read, "" when none
    std::string_view lastEnd_ = "\n";  // the input's last line end, as a literal
    std::string ended_;                // a record given the line end it lacked
    std::string refusal_;
};

// Says why input `name` is not read, after everything before it is written
// (nothing of it is in flight: it is refused at its first line); false.
bool Refuse(const std::string &name, const std::string &why, Inputs &in) {
    in.Out.Flush();
    Complain(Name(name) + ": " + why);
    return false;
}

// Runs every record of one input, on this thread or through the workers
// alike. Returns false when the input could not be read or was refused (its
// encoding). @exception OutputFailed when standard output cannot be written;
// Exception for a header without the columns asked for.
bool ProcessInput(int fd, const std::string &name, Inputs &in) {
    RecordFeed feed(in);
    // Before the reader waits for more input, everything read so far is
    // shifted and written, so a program that feeds one line at a time and
    // waits gets each answer at once. On this thread alone that is only the
    // output to write, before every read; the workers are drained only when
    // the reader would wait, as draining them before every read would leave
    // them idle while the next block is filled.
    LineReader reader(fd, [&] {
        if (!in.Workers || !InputReady(fd)) in.Settle();
    });
    for (;;) {
        if (feed.TakesWholeLines()) {
            const std::string_view lines = reader.NextLines(kBlockBytes);
            if (!lines.empty()) {
                feed.WholeLines(lines);
                continue;
            }
        }
        const std::optional<std::string_view> line = reader.Next();
        if (!line) break;
        feed.Line(*line, reader.Overlong());
        if (!feed.Refusal().empty()) return Refuse(name, feed.Refusal(), in);
    }
    feed.End();
    // Written before anything is said about this input or the next.
    in.Settle();
    if (reader.Error() != 0) {
        Complain(Name(name) + ": " + std::strerror(reader.Error()));
        return false;
    }
    return true;
}

}  // namespace

bool ProcessInputs(const std::vector<std::string> &files, const RecordRules &rules,
                   const PointChecks &checks, unsigned threads, Output &output, Reporter &reporter,
                   RunCounts &counts, ReadingWatch *watch) {
    // Every job lays records out by this; it outlives the worker threads,
    // which may still finish a block when the output fails.
    PointLayout layout = rules.Layout;
    JobPool pool(rules, checks);
    std::optional<BlockPipeline> workers;
    if (threads > 1) {
        workers.emplace(
            threads, kBlockBytes, kBytesInFlight,
            [&pool](LineBlock &block) {
                LineJob *job = pool.Take();
                block.ForEachLine([&](std::string_view line, std::uint64_t number) {
                    job->Run(line, number, block.Output, block.Events);
                });
                pool.Give(job);
            },
            [&reporter](LineBlock &block) { reporter.Emit(block.Output, block.Events); },
            WarnThreadRefused);
    }
    LineJob job(std::make_unique<RecordProcessor>(rules), checks);
    Inputs in{rules, job, reporter, output, workers ? &*workers : nullptr, layout, {}};
    job.Processor().UseLayout(layout);
    pool.UseLayout(layout);
    const auto count = [&] {
        counts.Reset(rules.Candidates.size());
        counts.Add(job.Processor());
        ReadingWatch all = job.Watch();
        pool.AddTotals(counts, all);
        if (watch) *watch = all;
    };

    bool inputsGood = true;
    if (files.empty()) {
        inputsGood = ProcessInput(STDIN_FILENO, "-", in);
        count();
        return inputsGood;
    }
    const bool nameLines = files.size() > 1;
    for (const std::string &file : files) {
        in.Prefix = nameLines ? Name(file) + ": " : std::string();
        reporter.SetPrefix(in.Prefix);
        if (file == "-") {
            if (!ProcessInput(STDIN_FILENO, file, in)) inputsGood = false;
            continue;
        }
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            Complain(Name(file) + ": " + std::strerror(errno));
            inputsGood = false;
            continue;
        }
        if (!ProcessInput(fd, file, in)) inputsGood = false;
        ::close(fd);
    }
    count();
    return inputsGood;
}
