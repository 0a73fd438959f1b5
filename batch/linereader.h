#pragma once
// Reads a file descriptor line by line through one large buffer, so memory
// is bounded by the longest line and not by the size of the input.

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

class LineReader {
public:
    // `beforeBlock` runs before every read(2), i.e. whenever the reader may
    // wait for more input; the batch program flushes its output there, so a
    // program that drives it line by line through a pipe gets its answers.
    explicit LineReader(int fd, std::function<void()> beforeBlock = {},
                        std::size_t bufferSize = std::size_t{1} << 20);

    // The next line without its "\n" (the last line may lack one), or nullopt
    // at the end of the input or on a read error (see Error()). The view stays
    // valid until the next call.
    std::optional<std::string_view> Next();

    // The errno of a failed read, 0 if none.
    int Error() const { return error_; }

private:
    bool Fill();

    int fd_;
    std::function<void()> beforeBlock_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;  // first unread byte
    std::size_t end_ = 0;    // one past the last byte read
    std::size_t scanned_ = 0;  // bytes after begin_ already known to hold no "\n"
    bool eof_ = false;
    int error_ = 0;
};
