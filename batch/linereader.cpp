#include "linereader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <unistd.h>

LineReader::LineReader(int fd, std::function<void()> beforeBlock, std::size_t bufferSize,
                       std::size_t maxLine)
    : fd_(fd), beforeBlock_(std::move(beforeBlock)), maxLine_(maxLine > 0 ? maxLine : 1) {
    // Never larger than one longest line and its "\r\n": more is never needed.
    buffer_.resize(std::clamp<std::size_t>(bufferSize, 1, maxLine_ + 2));
}

std::size_t CountLines(std::string_view lines) {
    // A plain loop over the bytes, which the compiler turns into vector
    // compares: on the reading thread this must cost far less than taking
    // the lines apart does on the workers.
    std::size_t count = 0;
    for (const char c : lines) count += c == '\n' ? 1 : 0;
    const char *end = lines.data() + lines.size();
    for (const char *cr = lines.data(); (cr = static_cast<const char *>(std::memchr(
                                             cr, '\r', static_cast<std::size_t>(end - cr))));
         ++cr) {
        if (cr + 1 == end || cr[1] != '\n') ++count;
    }
    return count;
}

std::string_view LineReader::NextLines(std::size_t maxBytes) {
    if (skipping_ || error_ != 0) return {};
    maxBytes = std::min(maxBytes, maxLine_);
    // The lines read already first: reading again may wait for input that a
    // program feeding this one sends only once it has their answers.
    for (bool filled = false;; filled = true) {
        const char *start = buffer_.data() + begin_;
        const std::size_t window = std::min(end_ - begin_, maxBytes);
        if (const void *lf = ::memrchr(start, '\n', window)) {
            const std::size_t size =
                static_cast<std::size_t>(static_cast<const char *>(lf) - start) + 1;
            begin_ += size;
            scanned_ = 0;
            return std::string_view(start, size);
        }
        // A line longer than maxBytes, or the end: Next() takes it from here.
        if (filled || window == maxBytes || eof_) return {};
        Fill();
    }
}

std::optional<std::string_view> LineReader::Next() {
    overlong_ = false;
    if (skipping_) SkipRestOfLine();
    for (;;) {
        const char *start = buffer_.data() + begin_;
        const std::size_t pending = end_ - begin_;
        const std::size_t at = FindLineEnd(start, scanned_, pending);
        if (at > maxLine_) {
            // No line end within the limit: hand out the head, drop the rest
            // (from what is read already) as it arrives instead of keeping it.
            overlong_ = true;
            skipping_ = true;
            begin_ += at;
            scanned_ = 0;
            return std::string_view(start, maxLine_);
        }
        if (at < pending) {
            std::size_t next = at + 1;  // past the line end
            if (start[at] == '\r') {
                if (next == pending && !eof_ && error_ == 0) {
                    // A CRLF or a lone CR: the next byte says which.
                    scanned_ = at;
                    Fill();
                    continue;
                }
                if (next < pending && start[next] == '\n') ++next;
            }
            begin_ += next;
            scanned_ = 0;
            return std::string_view(start, next);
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

// Drops input up to and including the next line end (or to the end of the
// input).
void LineReader::SkipRestOfLine() {
    for (;;) {
        const char *start = buffer_.data() + begin_;
        const std::size_t pending = end_ - begin_;
        const std::size_t at = FindLineEnd(start, 0, pending);
        if (at < pending) {
            if (start[at] == '\n' || at + 1 < pending) {
                begin_ +=
                    at + (start[at] == '\r' && at + 1 < pending && start[at + 1] == '\n' ? 2 : 1);
                break;
            }
            if (eof_ || error_ != 0) {
                begin_ = end_;
                break;
            }
            // A "\r" last: kept, to be read with the byte after it.
            begin_ += at;
            Fill();
            continue;
        }
        begin_ = end_ = 0;
        if (eof_ || error_ != 0) break;
        Fill();
    }
    skipping_ = false;
    scanned_ = 0;
}

// Makes room behind the unfinished line (moving it to the front, or growing
// the buffer up to maxLine + 2 bytes when it fills it all) and reads once.
bool LineReader::Fill() {
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    // A full buffer holds at most maxLine bytes and a "\r" here (more would
    // have been an overlong line), so it can still grow.
    if (end_ == buffer_.size()) buffer_.resize(std::min(buffer_.size() * 2, maxLine_ + 2));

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
