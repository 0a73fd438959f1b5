// The block pipeline on its own: blocks come back in the order they went in
// whatever the number of workers and however long each takes, and what a
// worker throws comes out on the calling thread in its block's turn.

#include <chrono>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "parallel.h"

namespace {

constexpr std::size_t kBlockBytes = 64;

// Fills `blocks` blocks of 1 to 5 lines each, "b.l", and submits them;
// every tenth block is followed by a Drain, as the reader does when the
// input runs dry.
void FeedBlocks(BlockPipeline &pipeline, int blocks) {
    for (int b = 0; b < blocks; ++b) {
        LineBlock &block = pipeline.Current();
        block.FirstLine = static_cast<std::uint64_t>(b);
        for (int l = 0; l <= b % 5; ++l) block.AddLine(std::to_string(b) + "." + std::to_string(l));
        if (b % 10 == 9)
            pipeline.Drain();
        else
            pipeline.Submit();
    }
    pipeline.Drain();
}

// Each line's text and a line end; a block takes longer the lower its
// number's last digit, so later blocks tend to finish first.
void SlowCopy(LineBlock &block) {
    std::this_thread::sleep_for(std::chrono::microseconds(50 * (9 - block.FirstLine % 10)));
    block.ForEachLine([&block](std::string_view line, std::uint64_t) {
        block.Output += line;
        block.Output += '\n';
    });
}

TEST(BlockPipeline, EmitsInInputOrderWhateverTheThreads) {
    std::string expected;
    for (int b = 0; b < 200; ++b) {
        for (int l = 0; l <= b % 5; ++l)
            expected += std::to_string(b) + "." + std::to_string(l) + "\n";
    }
    for (const unsigned threads : {1u, 2u, 3u, 8u, 64u, 1024u}) {
        std::string emitted;
        {
            BlockPipeline pipeline(
                threads, kBlockBytes, std::size_t{1} << 20, SlowCopy,
                [&emitted](LineBlock &block) { emitted += block.Output; },
                [threads](unsigned, int error) {
                    ADD_FAILURE() << threads << " threads: " << error;
                });
            FeedBlocks(pipeline, 200);
        }
        EXPECT_EQ(emitted, expected) << threads << " threads";
    }
}

// std::bad_alloc on a worker must neither abort the program nor overtake
// the blocks before it: they are all emitted, then it is thrown, and no
// block after it is emitted.
TEST(BlockPipeline, AWorkersExceptionComesOutInItsBlocksTurn) {
    for (const unsigned threads : {1u, 2u, 8u}) {
        std::vector<std::uint64_t> emitted;
        bool thrown = false;
        {
            BlockPipeline pipeline(
                threads, kBlockBytes, std::size_t{1} << 20,
                [](LineBlock &block) {
                    if (block.FirstLine == 37) throw std::bad_alloc();
                    SlowCopy(block);
                },
                [&emitted](LineBlock &block) { emitted.push_back(block.FirstLine); });
            try {
                FeedBlocks(pipeline, 100);
            } catch (const std::bad_alloc &) {
                thrown = true;
            }
        }
        EXPECT_TRUE(thrown) << threads << " threads";
        std::vector<std::uint64_t> before;
        for (std::uint64_t b = 0; b < 37; ++b) before.push_back(b);
        EXPECT_EQ(emitted, before) << threads << " threads";
    }
}

}  // namespace
