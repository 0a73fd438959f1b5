#include "parallel.h"

#include <sched.h>

BlockPipeline::BlockPipeline(unsigned threads, std::size_t blockBytes, std::size_t maxBytes,
                             std::function<void(LineBlock &)> work,
                             std::function<void(LineBlock &)> emit)
    : work_(std::move(work)),
      emit_(std::move(emit)),
      keepBytes_(2 * blockBytes),
      maxBytes_(maxBytes) {
    if (threads == 0) threads = 1;
    // Two blocks per thread keep every worker busy while the calling thread
    // fills the next block and writes the oldest; one more is being filled.
    const std::size_t slots = 2 * std::size_t{threads} + 1;
    for (std::size_t i = 0; i < slots; ++i) slots_.push_back(std::make_unique<Slot>());
    for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { Worker(); });
}

BlockPipeline::~BlockPipeline() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        // Work nobody will write any more (the output failed) is dropped.
        queue_.clear();
    }
    workReady_.notify_all();
    for (std::thread &t : threads_) t.join();
}

void BlockPipeline::Worker() {
    for (;;) {
        Slot *slot;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            workReady_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;
            slot = queue_.front();
            queue_.pop_front();
        }
        work_(slot->Block);
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            slot->Done = true;
        }
        blockDone_.notify_one();
    }
}

void BlockPipeline::EmitOldest(bool wait) {
    Slot &slot = *slots_[oldest_];
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (wait)
            blockDone_.wait(lock, [&slot] { return slot.Done; });
        else if (!slot.Done)
            return;
        slot.Done = false;
    }
    emit_(slot.Block);
    bytesInFlight_ -= slot.Block.Text.size();
    slot.Block.Clear(keepBytes_);
    oldest_ = (oldest_ + 1) % slots_.size();
    --inFlight_;
}

void BlockPipeline::Submit() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(slots_[fill_].get());
    }
    workReady_.notify_one();
    ++inFlight_;
    bytesInFlight_ += slots_[fill_]->Block.Text.size();
    fill_ = (fill_ + 1) % slots_.size();

    // Write what is done already, and make room for the next block to fill:
    // wait for the oldest while every slot or the byte budget is taken.
    while (inFlight_ > 0) {
        const std::size_t before = inFlight_;
        EmitOldest(inFlight_ == slots_.size() || bytesInFlight_ > maxBytes_);
        if (inFlight_ == before) break;
    }
}

void BlockPipeline::Drain() {
    if (Current().Lines() > 0) Submit();
    while (inFlight_ > 0) EmitOldest(true);
}

unsigned AvailableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<unsigned>(count);
    }
    const unsigned hardware = std::thread::hardware_concurrency();
    return hardware > 0 ? hardware : 1;
}
