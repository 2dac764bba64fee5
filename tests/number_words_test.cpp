// Ohms as makers and schematics write them, and scaling that is exact in
// decimal: a value in kΩ is the double nearest the same value in ohms.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "number_words/number_words.h"

namespace thermtab {
namespace {

TEST(NumberWords, OhmsAsSchematicsWriteThem) {
    const struct {
        const char* text;
        double ohms;  // the same value written in plain ohms
        bool suffixed;
    } cases[] = {
        {"10000", 10000, false}, {"10k", 10000, true},   {"10K", 10000, true},   {"4.7k", 4700, true},
        {"2k2", 2200, true},     {"4R7", 4.7, true},     {"820R", 820, true},    {"R47", 0.47, true},
        {"1.2 kΩ", 1200, true},  {"1.2k\xE2\x84\xA6", 1200, true}, {"1M", 1000000, true}, {"1M5", 1500000, true},
        {"220 ohm", 220, true},  {"220Ohms", 220, true}, {"10kohm", 10000, true}, {"1e3k", 1000000, true},
        {"8.12k", 8120, true},   {"0.1k", 100, true},    {"-5k", -5000, true},   {"0", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        double value = -1.0;
        std::string why;
        ASSERT_EQ(ohms_value(c.text, value, why), number_status::ok) << why;
        EXPECT_EQ(value, c.ohms);
        EXPECT_EQ(read_ohms(c.text).suffixed, c.suffixed);
    }
}

TEST(NumberWords, WhatOhmsAreNotWrittenWithIsRefusedAndNamed) {
    const struct {
        const char* text;
        number_status status;
        const char* why;
    } cases[] = {
        {"4.7m", number_status::not_a_number, "\"4.7m\": ohms take k or M as a prefix, not m"},
        {"4.7 mΩ", number_status::not_a_number, "\"4.7 mΩ\": ohms take k or M as a prefix, not m"},
        {"2G", number_status::not_a_number, "\"2G\": ohms take k or M as a prefix, not G"},
        {"10x", number_status::not_a_number, "\"10x\" is not a number"},
        {"k", number_status::not_a_number, "\"k\" is not a number"},
        {"2k2k", number_status::not_a_number, "\"2k2k\" is not a number"},
        {"R", number_status::not_a_number, "\"R\" is not a number"},
        {"1e999k", number_status::out_of_range, "\"1e999k\" is out of range for a number"},
        {"1e-999", number_status::out_of_range, "\"1e-999\" is out of range for a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        double value = 0.0;
        std::string why;
        EXPECT_EQ(ohms_value(c.text, value, why), c.status);
        EXPECT_EQ(why, c.why);
    }
}

// The page's fields take schematic ohms and hand the short options plain
// ones: the plain text must read back as the same double, and plain text
// typed as such is passed on as typed.
TEST(NumberWords, SchematicOhmsBecomePlainOhms) {
    const struct {
        const char* text;
        const char* plain;
    } cases[] = {
        {"2.2k", "2200"},  {"2k2", "2200"},   {"4R7", "4.7"},        {"R47", "0.47"},   {"820R", "820"},
        {"1M5", "1500000"}, {"0.0047M", "4700"}, {"1.2 kΩ", "1200"}, {"8.12k", "8120"}, {"0.001k", "1"},
        {"-5k", "-5000"},  {"0k", "0"},       {"1e3k", "1000000"},   {"1e-2k", "10"},   {"1e45k", "1e48"},
        {"2490", "2490"},  {" 2490 ", "2490"}, {"2.49e3", "2.49e3"}, {"007", "007"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string plain, why;
        ASSERT_TRUE(plain_ohms(c.text, plain, why)) << why;
        EXPECT_EQ(plain, c.plain);
        double typed = 0.0;
        ASSERT_EQ(ohms_value(c.text, typed, why), number_status::ok);
        EXPECT_EQ(std::strtod(c.plain, nullptr), typed);
    }
    std::string plain, why;
    EXPECT_FALSE(plain_ohms("2.2x", plain, why));
    EXPECT_EQ(why, "\"2.2x\" is not a number");
    EXPECT_FALSE(plain_ohms("4.7m", plain, why));
    EXPECT_EQ(why, "\"4.7m\": ohms take k or M as a prefix, not m");
    EXPECT_FALSE(plain_ohms("", plain, why));
}

// Multiplying the double by 1000 is not the decimal value: 8.12 x 1000 as
// doubles is 8119.999999999999, the decimal 8.12 kΩ is 8120 exactly.
TEST(NumberWords, ScalingIsExactInDecimal) {
    EXPECT_NE(std::strtod("8.12", nullptr) * 1000.0, 8120.0);
    decimal d;
    ASSERT_TRUE(read_decimal("8.12", d));
    d.exponent += 3;
    double value = 0.0;
    ASSERT_EQ(nearest_double(d, value), number_status::ok);
    EXPECT_EQ(value, 8120.0);
    // A ratio times R25: 0.4311 x 10 kΩ is 4311 ohm exactly.
    decimal ratio, r25;
    ASSERT_TRUE(read_decimal("0.4311", ratio));
    ASSERT_TRUE(read_decimal("10000", r25));
    ASSERT_EQ(nearest_double(times(ratio, r25), value), number_status::ok);
    EXPECT_EQ(value, 4311.0);
    ASSERT_TRUE(read_decimal("-1.25e-2", ratio));
    ASSERT_TRUE(read_decimal("96", r25));
    ASSERT_EQ(nearest_double(times(ratio, r25), value), number_status::ok);
    EXPECT_EQ(value, -1.2);
}

TEST(NumberWords, UnitWords) {
    const struct {
        const char* word;
        int power;
    } cases[] = {{"ohm", 0}, {"Ohms", 0}, {"Ω", 0}, {"kOhm", 3}, {"kΩ", 3}, {"kohms", 3}, {"MΩ", 6},
                 {"Mohm", 6}, {"megohm", 6}, {"mohm", -1}, {"uΩ", -1}, {"ohmic", -1}};
    for (const auto& c : cases) EXPECT_EQ(ohms_unit_power(c.word), c.power) << c.word;
}

}  // namespace
}  // namespace thermtab
