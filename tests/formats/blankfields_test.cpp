#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "blankfields.h"

namespace {

// The fields of `text` as "bytes@begin", joined by "|".
// SplitBlankFields must give the same fields.
std::string Fields(std::string_view text) {
    std::string out;
    std::vector<std::string_view> views;
    BlankFieldScanner scanner(text);
    for (BlankField field; scanner.Next(field);) {
        EXPECT_EQ(field.Text.data(), text.data() + field.Begin) << "[" << text << "]";
        if (!out.empty()) out += '|';
        out += std::string(field.Text) + "@" + std::to_string(field.Begin);
        views.push_back(field.Text);
    }
    EXPECT_EQ(SplitBlankFields(text), views) << "[" << text << "]";
    return out;
}

TEST(BlankFields, OnlyBlankAndTabSeparate) {
    const struct {
        std::string text, fields;
    } cases[] = {
        {"", ""},
        {" \t  ", ""},
        {"a", "a@0"},
        {"\t a  bc\t", "a@2|bc@5"},
        // Line ends, other control characters and non-ASCII spaces are data.
        {"1\r 2\n", "1\r@0|2\n@3"},
        {"x\v\fy\xC2\xA0z \r", "x\v\fy\xC2\xA0z@0|\r@8"},
    };
    for (const auto &c : cases) EXPECT_EQ(Fields(c.text), c.fields) << "[" << c.text << "]";
}

// What the point records copy behind the coordinates starts at the first
// non-blank after them; with nothing behind, at the end.
TEST(BlankFields, NextStartIsPastTheBlanks) {
    BlankFieldScanner scanner("lat \t rest of it ");
    BlankField field;
    ASSERT_TRUE(scanner.Next(field));
    EXPECT_EQ(scanner.NextStart(), 6u);
    EXPECT_EQ(scanner.NextStart(), 6u);  // asking again moves nothing
    ASSERT_TRUE(scanner.Next(field));
    EXPECT_EQ(field.Text, "rest");

    BlankFieldScanner blanksOnly("  \t");
    EXPECT_EQ(blanksOnly.NextStart(), 3u);
    EXPECT_FALSE(blanksOnly.Next(field));
    EXPECT_EQ(field.Text, "rest");  // untouched when no field is left
}

}  // namespace
