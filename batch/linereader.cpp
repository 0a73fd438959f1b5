#include "linereader.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <unistd.h>

LineReader::LineReader(int fd, std::function<void()> beforeBlock, std::size_t bufferSize)
    : fd_(fd), beforeBlock_(std::move(beforeBlock)), buffer_(bufferSize > 0 ? bufferSize : 1) {}

std::optional<std::string_view> LineReader::Next() {
    for (;;) {
        const char *start = buffer_.data() + begin_;
        const std::size_t pending = end_ - begin_;
        if (const void *nl = std::memchr(start + scanned_, '\n', pending - scanned_)) {
            const std::size_t length = static_cast<const char *>(nl) - start;
            begin_ += length + 1;
            scanned_ = 0;
            return std::string_view(start, length);
        }
        scanned_ = pending;
        if (error_ != 0) return std::nullopt;
        if (eof_) {
            if (pending == 0) return std::nullopt;
            // The last line had no line end.
            begin_ = end_;
            scanned_ = 0;
            return std::string_view(start, pending);
        }
        Fill();
    }
}

// Makes room behind the unfinished line (moving it to the front, or growing
// the buffer when it fills it all) and reads once.
bool LineReader::Fill() {
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);

    if (beforeBlock_) beforeBlock_();
    for (;;) {
        const ssize_t n = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
        if (n > 0) {
            end_ += static_cast<std::size_t>(n);
            return true;
        }
        if (n == 0) {
            eof_ = true;
            return false;
        }
        if (errno != EINTR) {
            error_ = errno;
            return false;
        }
    }
}
