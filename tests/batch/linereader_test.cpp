#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "linereader.h"

namespace {

// Reads every line with Next(), or, when `wholeBytes` is not 0, with
// NextLines(wholeBytes) taken apart by ForEachLine wherever it gives lines
// and Next() where it gives none, as the batch program reads; CountLines
// must count the lines ForEachLine finds. `overlong` (when given) receives
// Overlong() for each line.
std::vector<std::string> ReadLines(LineReader &reader, std::size_t wholeBytes,
                                   std::vector<bool> *overlong = nullptr) {
    std::vector<std::string> lines;
    for (;;) {
        if (wholeBytes > 0) {
            const std::string_view whole = reader.NextLines(wholeBytes);
            if (!whole.empty()) {
                const std::size_t before = lines.size();
                ForEachLine(whole, [&](std::string_view line) { lines.emplace_back(line); });
                EXPECT_EQ(CountLines(whole), lines.size() - before) << "[" << whole << "]";
                if (overlong) overlong->resize(lines.size(), false);
                continue;
            }
        }
        const auto line = reader.Next();
        if (!line) break;
        lines.emplace_back(*line);
        if (overlong) overlong->push_back(reader.Overlong());
    }
    return lines;
}

std::vector<std::string> ReadAll(const std::string &input, std::size_t bufferSize, int *reads,
                                 std::size_t wholeBytes) {
    std::FILE *file = std::tmpfile();
    EXPECT_NE(file, nullptr);
    std::fwrite(input.data(), 1, input.size(), file);
    std::fflush(file);
    std::rewind(file);
    LineReader reader(
        fileno(file), [reads] { ++*reads; }, bufferSize);
    const std::vector<std::string> lines = ReadLines(reader, wholeBytes);
    EXPECT_EQ(reader.Error(), 0);
    std::fclose(file);
    return lines;
}

// Lines must come out whole, with their line ends, and in order whatever the
// buffer size: lines longer than the buffer, line ends falling on buffer
// boundaries (a CR there waits for the byte after it), a last line without a
// line end, empty lines, and bytes that are not text. LF, CRLF and a lone CR
// each end a line. Whole lines at once come apart into the same lines.
TEST(LineReader, SplitsLinesAcrossAnyBufferSize) {
    const std::string longLine(5000, 'x');
    struct Case {
        std::string input;
        std::vector<std::string> lines;
    };
    // clang-format off
    const Case cases[] = {
        {"",                           {}},
        {"\n",                         {"\n"}},
        {"a",                          {"a"}},
        {"a\n",                        {"a\n"}},
        {"a\n\nbc\n",                  {"a\n", "\n", "bc\n"}},
        {"a\nbc",                      {"a\n", "bc"}},
        {"a\r\nb\r\n",                 {"a\r\n", "b\r\n"}},
        {"a\rb\r\rc",                  {"a\r", "b\r", "\r", "c"}},
        {"a\r\r\nb\n\rc\r",             {"a\r", "\r\n", "b\n", "\r", "c\r"}},
        {"\r",                         {"\r"}},
        {std::string("n\0l\n\0", 5),   {std::string("n\0l\n", 4), std::string("\0", 1)}},
        {longLine + "\rshort\r\n" + longLine, {longLine + "\r", "short\r\n", longLine}},
    };
    // clang-format on
    for (const std::size_t bufferSize : {1, 2, 3, 7, 64, 1 << 20}) {
        for (const std::size_t wholeBytes : {0, 1, 2, 5, 64, 1 << 16}) {
            for (const Case &c : cases) {
                int reads = 0;
                EXPECT_EQ(ReadAll(c.input, bufferSize, &reads, wholeBytes), c.lines)
                    << "buffer " << bufferSize << ", whole lines of " << wholeBytes
                    << " bytes, input of " << c.input.size() << " bytes: [" << c.input.substr(0, 40)
                    << "]";
                EXPECT_GE(reads, 1);
            }
        }
    }
}

// A line longer than the limit comes back cut, marked, without a line end,
// and its rest is dropped up to its line end, whatever the buffer size; the
// next line is whole again. The limit is on the content: a line end of two
// bytes does not count. Whole lines at once never hold a line past the
// limit.
TEST(LineReader, CutsLinesLongerThanTheLimit) {
    struct Line {
        std::string text;
        bool overlong;
        bool operator==(const Line &) const = default;
    };
    struct Case {
        std::string input;
        std::vector<Line> lines;
    };
    const std::string big(10000, 'z');
    // clang-format off
    const Case cases[] = {
        {"abcd\nabcde\nx",        {{"abcd\n", false}, {"abcd", true}, {"x", false}}},
        {"abcd",                  {{"abcd", false}}},
        {"abcde",                 {{"abcd", true}}},
        {"abcdefghij\n\nab\n",    {{"abcd", true}, {"\n", false}, {"ab\n", false}}},
        {big + "\n" + big,        {{"zzzz", true}, {"zzzz", true}}},
        {big + "\r\n12\r\n",      {{"zzzz", true}, {"12\r\n", false}}},
        {"abcd\r\nabcd\n",       {{"abcd\r\n", false}, {"abcd\n", false}}},
        {"abcd\r",                {{"abcd\r", false}}},
        {"abc\r\r\n",             {{"abc\r", false}, {"\r\n", false}}},
        {"abcde\r\nx",            {{"abcd", true}, {"x", false}}},
        {"abcde\rx",              {{"abcd", true}, {"x", false}}},
        {"abcde\r\r\nx",          {{"abcd", true}, {"\r\n", false}, {"x", false}}},
        {"abcdefgh\r",            {{"abcd", true}}},
        {"abcd\r\r\nx",           {{"abcd\r", false}, {"\r\n", false}, {"x", false}}},
        {"abcd\rx\ny",            {{"abcd\r", false}, {"x\n", false}, {"y", false}}},
    };
    // clang-format on
    for (const std::size_t bufferSize : {1, 2, 3, 5, 7, 64, 1 << 20}) {
        for (const std::size_t wholeBytes : {0, 3, 64}) {
            for (const Case &c : cases) {
                std::FILE *file = std::tmpfile();
                ASSERT_NE(file, nullptr);
                std::fwrite(c.input.data(), 1, c.input.size(), file);
                std::fflush(file);
                std::rewind(file);
                LineReader reader(fileno(file), {}, bufferSize, 4);
                std::vector<bool> overlong;
                const std::vector<std::string> texts = ReadLines(reader, wholeBytes, &overlong);
                std::fclose(file);
                std::vector<Line> lines;
                for (std::size_t i = 0; i < texts.size(); ++i)
                    lines.push_back({texts[i], overlong[i]});
                EXPECT_TRUE(lines == c.lines)
                    << "buffer " << bufferSize << ", whole lines of " << wholeBytes
                    << " bytes, input of " << c.input.size() << " bytes: [" << c.input.substr(0, 20)
                    << "], " << lines.size() << " lines";
            }
        }
    }
}

// A program that writes many lines through a pipe and then waits for their
// answers must get them all: whole lines already read are handed out before
// the reader reads again (and so may wait), whatever their number. Here a
// second read would find the pipe empty; the reader's hook closes it then,
// so that a reader that did wait gets the end of the input instead.
TEST(LineReader, HandsOutWholeLinesReadBeforeReadingAgain) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::string input;
    for (int i = 0; i < 40; ++i) input += "line " + std::to_string(i) + "\n";
    ASSERT_EQ(::write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    int reads = 0;
    LineReader reader(fds[0], [&] {
        if (++reads == 2) ::close(fds[1]);
    });
    std::string got;
    while (got.size() < input.size()) {
        const std::string_view lines = reader.NextLines(64);
        if (lines.empty()) break;
        got += lines;
        EXPECT_EQ(reads, 1) << "read again with whole lines left, after " << got.size() << " bytes";
    }
    EXPECT_EQ(got, input);
    if (reads < 2) ::close(fds[1]);
    ::close(fds[0]);
}

TEST(LineReader, ReportsReadError) {
    // Reading a directory fails with EISDIR after a successful open.
    std::FILE *dir = std::fopen("/", "r");
    ASSERT_NE(dir, nullptr);
    LineReader reader(fileno(dir));
    EXPECT_FALSE(reader.Next().has_value());
    EXPECT_NE(reader.Error(), 0);
    std::fclose(dir);
}

}  // namespace
