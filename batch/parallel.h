#pragma once
// Shifting blocks of lines on worker threads while the calling thread reads
// and writes: blocks are handed back in input order, so the output is the
// same byte for byte whatever the number of threads.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <pthread.h>

#include "linereader.h"

// What a line gives for standard error besides its output line.
enum class EventKind {
    Failure,      // the record failed; Text is the complaint after the input's name
    OutsideArea,  // a good point outside the operation's area of use
    AtPole,       // a good point at a pole, shifted by a Molodensky method
};

struct LineEvent {
    EventKind Kind;
    std::uint64_t Line;     // input line number
    std::size_t OutputEnd;  // end of this line's output line in the output it went to
    std::string Text;
};

// A run of consecutive input lines and, once worked on, what they gave.
struct LineBlock {
    std::uint64_t FirstLine = 1;      // the input line number of line 0
    std::string Text;                 // the lines with their line ends, back to back
    std::vector<std::uint32_t> Ends;  // where each added line ends in Text
    std::string Output;               // one output line per input line, each with its "\n"
    std::vector<LineEvent> Events;    // what the lines gave for standard error, in line order
    // The input line number of each record added by AddRecord (a CSV record
    // may span several lines); empty when lines were added (FirstLine + i).
    std::vector<std::uint64_t> Numbers;

    std::size_t Lines() const { return Ends.empty() ? wholeLines_ : Ends.size(); }
    // Calls fn(line, number) for each line or record, with its input line
    // number.
    template <class Fn>
    void ForEachLine(Fn &&fn) const {
        if (Ends.empty()) {
            std::uint64_t number = FirstLine;
            ::ForEachLine(Text, [&](std::string_view line) { fn(line, number++); });
            return;
        }
        std::uint32_t begin = 0;
        for (std::size_t i = 0; i < Ends.size(); ++i) {
            fn(std::string_view(Text).substr(begin, Ends[i] - begin),
               Numbers.empty() ? FirstLine + i : Numbers[i]);
            begin = Ends[i];
        }
    }
    // A block holds lines added one of three ways only: one by one, records
    // one by one, or whole lines at once.
    void AddLine(std::string_view line) {
        Text += line;
        Ends.push_back(static_cast<std::uint32_t>(Text.size()));
    }
    // A record that starts on input line `number`.
    void AddRecord(std::string_view record, std::uint64_t number) {
        AddLine(record);
        Numbers.push_back(number);
    }
    // `count` whole lines (CountLines) as LineReader::NextLines gives them,
    // taken apart by the worker (ForEachLine); into an empty block.
    void SetWholeLines(std::string_view lines, std::size_t count) {
        Text.assign(lines);
        wholeLines_ = count;
    }
    // Keeps the buffers' capacity for the next use, unless a long line made
    // them larger than `keep` bytes.
    void Clear(std::size_t keep) {
        if (Text.capacity() > keep) std::string().swap(Text);
        if (Output.capacity() > keep) std::string().swap(Output);
        Text.clear();
        Ends.clear();
        Numbers.clear();
        Output.clear();
        Events.clear();
        wholeLines_ = 0;
    }

private:
    std::size_t wholeLines_ = 0;
};

// Worker threads and a bounded ring of blocks. Memory does not grow with
// the number of threads asked for: at most 2 x min(threads, processors) + 1
// blocks are in flight (more could only wait for a processor), holding at
// most about `maxBytes` of input between them, each keeping buffers of at
// most 2 x blockBytes between uses; and a worker is started only when a
// block is handed over while every worker is busy, so no more workers run
// than there are blocks in flight. A worker's stack is small
// (kWorkerStackBytes): shifting a line needs little; under a limit on the
// address space the workers share the main heap (glibc reserves 64 MiB for
// each thread's own).
class BlockPipeline {
public:
    using BlockWork = std::function<void(LineBlock &)>;
    // Told once, on the calling thread, that a worker could not be started
    // (`error`: the errno of pthread_create, EAGAIN when a process or memory
    // limit is reached). The `running` workers go on; with none, Submit
    // shifts each block itself. No line is lost or reordered either way.
    using StartFailure = std::function<void(unsigned running, int error)>;

    // `work` runs on a worker thread (on the calling thread when no worker
    // could be started), on one block at a time, and must only touch that
    // block (and state it only reads). `emit` runs on the thread that calls
    // Submit and Drain, once per block, in submission order. `threads` (at
    // least 1) bounds the workers. `blockBytes` is the size blocks are filled
    // to; buffers that grew beyond twice that for a long line are given back
    // once the block is written.
    BlockPipeline(unsigned threads, std::size_t blockBytes, std::size_t maxBytes, BlockWork work,
                  BlockWork emit, StartFailure startFailed = {});
    // Waits for the blocks being shifted; blocks not yet started are dropped.
    ~BlockPipeline();
    BlockPipeline(const BlockPipeline &) = delete;
    BlockPipeline &operator=(const BlockPipeline &) = delete;

    // The block to fill next.
    LineBlock &Current() { return slots_[fill_]->Block; }
    // Hands Current() to the workers (starting one when every worker is
    // busy) and emits every block that is done, waiting for the oldest when
    // the ring is full or the byte budget is taken. An exception from `work`
    // (std::bad_alloc) comes out of Submit or Drain on the calling thread
    // when its block's turn to be emitted comes, after every block before it;
    // an exception leaves the pipeline fit only to be destroyed.
    void Submit();
    // Submits Current() if it holds lines, then waits for and emits every
    // block in flight.
    void Drain();

    // The stack of a worker thread. The deepest call a worker makes is one
    // record's reading, shifting and writing, well within 16 KiB (every
    // method and angle unit ran on 16 KiB stacks); the rest is room for the
    // sanitizers' larger frames.
    static constexpr std::size_t kWorkerStackBytes = std::size_t{256} << 10;

private:
    struct Slot {
        LineBlock Block;
        bool Done = false;
        std::exception_ptr Failure;  // what `work` threw on this block
    };
    static void *WorkerMain(void *pipeline);
    void Worker();
    void StartWorker();
    void EmitOldest(bool wait);

    BlockWork work_;
    BlockWork emit_;
    StartFailure startFailed_;
    std::vector<std::unique_ptr<Slot>> slots_;
    std::size_t fill_ = 0;           // slot being filled
    std::size_t oldest_ = 0;         // oldest slot in flight
    std::size_t inFlight_ = 0;       // submitted, not yet emitted
    std::size_t bytesInFlight_ = 0;  // their input text
    std::size_t keepBytes_;
    std::size_t maxBytes_;
    unsigned maxWorkers_;
    bool startRefused_ = false;       // a worker could not be started: no more tries
    std::vector<pthread_t> workers_;  // changed by the calling thread only

    std::mutex mutex_;
    std::condition_variable workReady_;
    std::condition_variable blockDone_;
    std::deque<Slot *> queue_;
    unsigned busy_ = 0;  // workers shifting a block
    bool stopping_ = false;
};

// The number of processors this process may run on (at least 1).
unsigned AvailableProcessors();
