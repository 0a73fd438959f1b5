/*
 * Runs the calculation behind the main window from text to text: ten field texts and a decimal
 * separator go into Calculate, and either three result texts or the message of the first failure
 * come out. The tests build a set of texts with Point, replace single ones with With, and hand
 * them over through Input. Results are compared as exact strings, so the formatting of numbers is
 * tested along with the arithmetic.
 */
#include <string>

#include <gtest/gtest.h>

#include "calculate.h"
#include "exceptions.h"

namespace {

const DecimalSeparator Dot;
const DecimalSeparator Comma = *DecimalSeparator::FromText(",");

// The main window's fields in reading order, with its initial texts.
struct Fields {
    // Declaration order matters: Point fills the members by position, the four ellipsoid texts
    // first, then the point and the shift.
    std::string e7 = "6378137", e8 = "298", e19 = "6378388", e20 = "297";
    std::string e1, e2, e3, e4, e5, e6;
    CalculateInput Input() const { return {e7, e8, e19, e20, e1, e2, e3, e4, e5, e6}; }
};

Fields Point(const char *phi, const char *lam, const char *h, const char *dx, const char *dy,
             const char *dz) {
    return {"6378137", "298", "6378388", "297", phi, lam, h, dx, dy, dz};
}

// A copy of `f` with one field's text replaced.
Fields With(Fields f, std::string Fields::*field, std::string text) {
    f.*field = std::move(text);
    return f;
}

// With no shift at the origin the height is the difference of the radii, 6378388 - 6378137 = 251;
// dX = -87 lowers it to 164. Expected texts have at most two decimals and no trailing zeros. An
// angle of 1e22 arc-seconds, about 4.8e16 radians, must give NAN in all three results, not an
// exception.
TEST(Calculate, WorkedExamples) {
    struct Case {
        Fields fields;
        const char *phi, *lam, *height;
    };
    const Fields identical = With(
        With(Point("0", "0", "0", "0", "100", "0"), &Fields::e19, "6378137"), &Fields::e20, "298");
    // clang-format off
    const Case cases[] = {
        {Point("0", "0", "0", "0", "0", "0"),                    "0",         "0",        "251"},
        {Point("0", "0", "0", "-87", "-98", "-121"),             "-3.94",     "-3.17",    "164"},
        {Point("187200", "18000", "0", "-87", "-98", "-121"),    "187197.73", "17995.28", "51.82"},
        {identical,                                              "0",         "3.23",     "0"},
        {Point("1e22", "0", "0", "0", "0", "0"),                 "NAN",       "NAN",      "NAN"},
    };
    // clang-format on
    for (const Case &c : cases) {
        const CalculateOutput out = Calculate(c.fields.Input(), Dot);
        EXPECT_EQ(out.Edit21, c.phi) << "phi " << c.fields.e1 << " lam " << c.fields.e2;
        EXPECT_EQ(out.Edit22, c.lam) << "phi " << c.fields.e1 << " lam " << c.fields.e2;
        EXPECT_EQ(out.Edit23, c.height) << "phi " << c.fields.e1 << " lam " << c.fields.e2;
    }
}

TEST(Calculate, CommaSeparatorReadsAndWritesCommas) {
    const Fields f =
        With(Point("187200", "18000", "0", "-87", "-98", "-121"), &Fields::e19, "6378388,0");
    const CalculateOutput out = Calculate(f.Input(), Comma);
    EXPECT_EQ(out.Edit21, "187197,73");
    EXPECT_EQ(out.Edit22, "17995,28");
    EXPECT_EQ(out.Edit23, "51,82");
    // Once the comma is chosen, a point in a number is an error, not a second accepted separator.
    EXPECT_THROW(Calculate(With(f, &Fields::e19, "6378388.5").Input(), Comma), EConvertError);
}

// The fallback text equals none of the expected messages, so a calculation that wrongly succeeds
// still fails the comparison.
std::string FailureOf(const Fields &f) {
    try {
        Calculate(f.Input(), Dot);
    } catch (const Exception &e) {
        return e.Message();
    }
    return "(no failure)";
}

// Two rows hold two faults each to pin which is reported: '29x8' in e8 wins over the empty e1, and
// 1e400 in e1 overflows before the 'x' in e2 is reported. In the flattening row every text is a
// valid number, so the failure comes from the arithmetic.
TEST(Calculate, FirstFailureInReadingOrder) {
    struct Case {
        const char *what;
        Fields fields;
        const char *message;
    };
    const Fields initial;  // the window as it starts: the point and shift fields are empty
    const Fields badEdit8AndEdit1 = With(initial, &Fields::e8, "29x8");
    const Fields badEdit6 = Point("0", "0", "0", "0", "0", "zero");
    const Fields overflowBeforeBad = Point("1e400", "x", "0", "0", "0", "0");
    const Fields zeroFlattening = With(Point("0", "0", "0", "0", "0", "0"), &Fields::e20, "0");
    const Fields blanks = Point("0", "0", "0", " 1 2 ", "0", "0");
    // clang-format off
    const Case cases[] = {
        {"initial texts",         initial,           "'' is not a valid floating point value"},
        {"Edit8 before Edit1",    badEdit8AndEdit1,  "'29x8' is not a valid floating point value"},
        {"last field",            badEdit6,          "'zero' is not a valid floating point value"},
        {"overflow on reading",   overflowBeforeBad, "Floating point overflow"},
        {"flattening 0",          zeroFlattening,    "Floating point division by zero"},
        {"text kept untrimmed",   blanks,            "' 1 2 ' is not a valid floating point value"},
    };
    // clang-format on
    for (const Case &c : cases) EXPECT_EQ(FailureOf(c.fields), c.message) << c.what;
}

}  // namespace
