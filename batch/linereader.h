#pragma once
// Reads a file descriptor line by line through one buffer, so memory is
// bounded by the line limit and not by the size of the input or of a line.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

// The longest line content the batch program reads: the line without its
// line end ("\n", "\r\n" or a lone "\r"); no real point file comes near it.
// Longer lines are reported, not stored.
inline constexpr std::size_t kMaxLineBytes = std::size_t{4} << 20;  // 4 MiB

class LineReader {
public:
    // `beforeBlock` runs before every read(2), i.e. whenever the reader may
    // wait for more input; the batch program flushes its output there, so a
    // program that drives it line by line through a pipe gets its answers.
    // An exception from it leaves Next() and the reader unusable.
    // `maxLine` (at least 1) bounds the buffer: it grows from `bufferSize` to
    // at most maxLine + 2 bytes (a longest line and its "\r\n").
    explicit LineReader(int fd, std::function<void()> beforeBlock = {},
                        std::size_t bufferSize = std::size_t{1} << 20,
                        std::size_t maxLine = kMaxLineBytes);

    // The next line with its line end, or nullopt at the end of the input or
    // on a read error (see Error()). The view stays valid until the next
    // call. A line ends at "\n", at "\r\n" or at a "\r" not followed by
    // "\n" (files saved as "CSV (Macintosh)" end their lines so), so a line
    // holds no CR or LF before its line end (LineEndOf in csv.h tells it);
    // the last line may have none. A "\r" that is the last byte read so far
    // is decided by the byte after it (so the reader waits for that byte or
    // the end of the input). The limit applies to the content without the
    // line end. A line whose content is longer than maxLine bytes comes back
    // as its first maxLine bytes, without a line end, with Overlong() true;
    // the rest of it, up to and including its line end, is read and dropped
    // by the next call.
    std::optional<std::string_view> Next();

    // Whole lines at once, for a caller that splits them itself (ForEachLine)
    // on another thread: every line that ends within the next `maxBytes`
    // bytes (at most maxLine) up to the last "\n" among them. Reads (and so
    // may wait) only when no "\n" is among the bytes read already, as Next()
    // does. Empty when there is none even then (a longer line, a file that
    // ends its lines with a lone "\r", the last line without a line end):
    // Next() takes the input on from there. Ending at a "\n", the text holds
    // no "\r" whose line end is still undecided. The view stays valid until
    // the next call of either.
    std::string_view NextLines(std::size_t maxBytes);

    // Whether the line Next() returned last was cut at maxLine bytes.
    bool Overlong() const { return overlong_; }

    // The errno of a failed read, 0 if none.
    int Error() const { return error_; }

private:
    bool Fill();
    void SkipRestOfLine();

    int fd_;
    std::function<void()> beforeBlock_;
    std::vector<char> buffer_;
    std::size_t maxLine_;
    std::size_t begin_ = 0;    // first unread byte
    std::size_t end_ = 0;      // one past the last byte read
    std::size_t scanned_ = 0;  // bytes after begin_ already known to hold no CR or LF
    bool eof_ = false;
    bool overlong_ = false;
    bool skipping_ = false;  // the rest of an overlong line is still to be dropped
    int error_ = 0;
};

// Where the first CR or LF of [from, size) of `text` stands; size when none.
inline std::size_t FindLineEnd(const char *text, std::size_t from, std::size_t size) {
    // Two memchr calls: most lines hold no CR at all, and the CR search
    // stops at the LF.
    const char *begin = text + from;
    const void *lf = std::memchr(begin, '\n', size - from);
    const std::size_t stop =
        lf ? static_cast<std::size_t>(static_cast<const char *>(lf) - text) : size;
    const void *cr = std::memchr(begin, '\r', stop - from);
    return cr ? static_cast<std::size_t>(static_cast<const char *>(cr) - text) : stop;
}

// FindLineEnd for lines of a few dozen bytes, the points of a file: eight
// bytes at a time in a register, which costs less than the two calls of
// FindLineEnd there.
inline std::size_t FindShortLineEnd(const char *text, std::size_t from, std::size_t size) {
    if constexpr (std::endian::native != std::endian::little) {
        return FindLineEnd(text, from, size);
    } else {
        constexpr std::uint64_t kLow7 = 0x7f7f7f7f7f7f7f7fu;
        // The high bit of each byte of x that is zero, and of no other.
        const auto zeroBytes = [](std::uint64_t x) { return ~(((x & kLow7) + kLow7) | x | kLow7); };
        std::size_t at = from;
        for (; at + 8 <= size; at += 8) {
            std::uint64_t word;
            std::memcpy(&word, text + at, 8);
            const std::uint64_t ends =
                zeroBytes(word ^ 0x0a0a0a0a0a0a0a0au) | zeroBytes(word ^ 0x0d0d0d0d0d0d0d0du);
            if (ends != 0) return at + static_cast<std::size_t>(std::countr_zero(ends)) / 8;
        }
        for (; at < size; ++at) {
            if (text[at] == '\n' || text[at] == '\r') return at;
        }
        return size;
    }
}

// Calls fn(line) for each line of `lines` (as NextLines gives them: whole,
// the last ending in "\n"), each with its line end, by the rules of Next.
template <class Fn>
void ForEachLine(std::string_view lines, Fn &&fn) {
    const char *text = lines.data();
    const std::size_t size = lines.size();
    std::size_t begin = 0;
    while (begin < size) {
        std::size_t next = FindShortLineEnd(text, begin, size) + 1;
        if (text[next - 1] == '\r' && next < size && text[next] == '\n') ++next;
        fn(std::string_view(text + begin, std::min(next, size) - begin));
        begin = next;
    }
}

// The number of lines ForEachLine finds in `lines`, counted without taking
// them apart: every LF, and every CR not followed by one.
std::size_t CountLines(std::string_view lines);
