#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>

#include "number_text/number_text.h"

namespace thermtab {
namespace {

// Conversions as printf writes them: f(2, 10, ' ') is "% 10.2f".
conversion f(int precision, int width = 0, char flag = 0) {
    conversion c;
    c.kind = 'f';
    c.precision = precision;
    c.width = width;
    c.space_flag = flag == ' ';
    c.plus_flag = flag == '+';
    c.left_justify = flag == '-';
    return c;
}
const conversion g = [] {
    conversion c;
    c.kind = 'g';
    return c;
}();

struct number_case {
    conversion conv;
    double value;
    const char* expected;
};

void PrintTo(const number_case& c, std::ostream* os) {
    *os << '%' << (c.conv.space_flag ? " " : "") << (c.conv.plus_flag ? "+" : "") << (c.conv.left_justify ? "-" : "")
        << c.conv.width << '.' << c.conv.precision << c.conv.kind << " of " << c.value;
}

class NumberText : public ::testing::TestWithParam<number_case> {};

TEST_P(NumberText, PrintsExactDigits) {
    const number_case& c = GetParam();
    std::string out;
    append_number(out, c.value, c.conv);
    EXPECT_EQ(out, c.expected);
}

const double inf = std::numeric_limits<double>::infinity();

// Expected text worked out by hand from each double's exact decimal value.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberText,
    ::testing::Values(
        // Exact ties round away from zero.
        number_case{f(2), 155.625, "155.63"},
        number_case{f(2, 10), 155.625, "    155.63"},
        number_case{f(2), -155.625, "-155.63"},
        number_case{f(2), 0.125, "0.13"},
        number_case{f(0), 2490.5, "2491"},
        number_case{f(0), 0.5, "1"},
        number_case{f(0), -0.5, "-1"},
        number_case{g, 123456.5, "123457"},
        // Just below a tie, but the 17-digit form is the tie: 393.25499999999999545...
        number_case{f(2), 393.255, "393.26"},
        number_case{f(2), 130.005, "130.01"},
        // Below a tie and not a tie at 17 digits either: 0.49999999999999994449...
        number_case{f(0), 0.49999999999999994, "0"},
        // A tie at the 18th digit itself: 1234567890123456.25 has exactly 18.
        number_case{f(1), 1234567890123456.25, "1234567890123456.3"},
        number_case{f(2), 1234567890123456.25, "1234567890123456.30"},
        // Carries that add a digit.
        number_case{f(2), 99.996, "100.00"},
        number_case{f(2, 8), 999.999, " 1000.00"},
        number_case{g, 999999.5, "1e+006"},
        number_case{g, 99999.96, "100000"},
        number_case{g, 9.999995e-5, "0.0001"},
        // Signs: negative values and negative zero, space flag, widths.
        number_case{f(2), -0.0, "-0.00"},
        number_case{f(2), -0.001, "-0.00"},
        number_case{g, -0.0, "-0"},
        number_case{g, 0.0, "0"},
        number_case{f(2, 8, ' '), 81.41, "   81.41"},
        number_case{f(2, 8, ' '), -85.14, "  -85.14"},
        number_case{f(1, 5, ' '), 5.0, "  5.0"},
        number_case{f(1, 5, ' '), -85.14, "-85.1"},
        number_case{f(1, 5, ' '), 435.44, " 435.4"},
        number_case{f(2, 10, ' '), 32.0, "     32.00"},
        number_case{f(2, 10, ' '), 632460.0, " 632460.00"},
        number_case{f(2, 10), 1234567890.0, "1234567890.00"},
        number_case{f(2, 0, ' '), 0.0, " 0.00"},
        // %g between fixed and exponent form, three exponent digits.
        number_case{g, 1e-5, "1e-005"},
        number_case{g, 0.0001, "0.0001"},
        number_case{g, 0.00012345678, "0.000123457"},
        number_case{g, 999999.0, "999999"},
        number_case{g, 1e6, "1e+006"},
        number_case{g, 1234567.0, "1.23457e+006"},
        number_case{g, 1.1639e-07, "1.1639e-007"},
        number_case{g, -2.5e-10, "-2.5e-010"},
        number_case{g, 0.00149031826, "0.00149032"},
        number_case{g, 0.00022745952, "0.00022746"},
        number_case{g, 1e100, "1e+100"},
        number_case{g, 5e-324, "4.94066e-324"},
        number_case{g, 0.1 + 0.2, "0.3"},
        // Digits past the 17th print as 0: 2^70 = 1180591620717411303424.
        number_case{f(2), 1180591620717411303424.0, "1180591620717411300000.00"},
        number_case{f(0), 1e23, "99999999999999992000000"},  // 1e23 is 99999999999999991611392
        // Non-finite values.
        number_case{f(2, 8, ' '), inf, "     inf"},
        number_case{g, -inf, "-inf"},
        number_case{f(1, 5, ' '), std::nan(""), "  nan"},
        number_case{g, -std::nan(""), "nan"}));

TEST(FormatInto, IntegersTextAndPercent) {
    text_buffer out;
    format_into<"[%3d][%3d][%3d][%3d][%s][%%][%d][%-4d][%+d]">(out, 5, 255, -5, 1760705, "%d%s", 7, 12, 3);
    EXPECT_EQ(std::string(out.data(), out.size()), "[  5][255][ -5][1760705][%d%s][%][7][12  ][+3]");
}

TEST(FormatInto, ThreeDigitFieldsAtTheirEdges) {
    text_buffer out;
    format_into<"[%3d][%3d][%3d][%3d][%3d][%-3d][%-3d][% 3d][%+3d][%3d]">(out, 0, 9, 10, 999, 1000, 7, 42, 5, 5, -1);
    EXPECT_EQ(std::string(out.data(), out.size()), "[  0][  9][ 10][999][1000][7  ][42 ][  5][ +5][ -1]");
}

// Short padded text is copied as one word; longer text must still arrive
// whole (a fuzz finding: a row's text past 32 bytes lost its line break).
TEST(FormatInto, PaddedTextOfEveryLength) {
    text_buffer source;
    for (std::size_t n : {0u, 1u, 31u, 32u, 33u, 40u, 200u}) {
        source.clear();
        std::string text(n, 'x');
        if (n > 0) text.back() = '\n';
        std::memcpy(source.room(n + 32), text.data(), n);
        source.advance(n);
        text_buffer out;
        format_into<"[%s]">(out, padded_text{std::string_view(source.data(), source.size())});
        EXPECT_EQ(std::string(out.data(), out.size()), "[" + text + "]") << n;
    }
}

TEST(FormatInto, TextOfAnyLength) {
    std::string label(5000, 'x');
    text_buffer out;
    format_into<"; %s\n">(out, label);
    EXPECT_EQ(std::string(out.data(), out.size()), "; " + label + "\n");
}

TEST(FormatInto, NumbersTakeTheFastOrTheExactPath) {
    // 155.625 is within the fast path's range, 1e23 and 5e-324 are not.
    text_buffer out;
    format_into<"%10.2f|% 8.2f|%.0f|%g|%.2f|">(out, 155.625, -85.14, 1e23, 5e-324, 1180591620717411303424.0);
    EXPECT_EQ(std::string(out.data(), out.size()),
              "    155.63|  -85.14|99999999999999992000000|4.94066e-324|1180591620717411300000.00|");
}

TEST(Decimal17, RoundsExactValueHalfAwayFromZero) {
    struct {
        double value;
        const char* digits;
        int exponent;
    } cases[] = {
        {393.255, "39325500000000000", 2},           // 393.25499999999999545...
        {1234567890123456.25, "12345678901234563", 15},  // exact tie at digit 18
        {0.1, "10000000000000001", -1},              // 0.1000000000000000055511...
        {5e-324, "49406564584124654", -324},
        {1.7976931348623157e308, "17976931348623157", 308},
    };
    for (const auto& c : cases) {
        decimal17 d = to_decimal17(c.value);
        EXPECT_EQ(std::string(d.digits, 17), c.digits) << c.value;
        EXPECT_EQ(d.exponent, c.exponent) << c.value;
    }
}

}  // namespace
}  // namespace thermtab
