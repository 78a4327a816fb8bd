/*
 * Checks how the run-time turns text into numbers. Both parsers skip leading blanks, take one
 * sign, read the longest valid decimal prefix and give 0 when there is none. Integers stop at the
 * 32-bit limits, while a float too large becomes infinite. The float cases run twice, in the
 * starting locale and in one with a decimal comma, and must give the same results.
 */
#include "pc/pc.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

TEST(ParseInt, ReadsDecimalAndSaturates) {
    const std::pair<const char*, std::int32_t> cases[] = {
        {"42", 42},
        {"  \t\n-17", -17},
        {"+5", 5},
        {"0007", 7},
        {"12x", 12},
        {"3.9", 3},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"--5", 0},
        {"+-5", 0},
        {"- 5", 0},
        {"2147483647", INT32_MAX},
        {"2147483648", INT32_MAX},
        {"99999999999999999999999999", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"-2147483649", INT32_MIN},
        {"-99999999999999999999999999", INT32_MIN},
    };
    for (auto [text, expected] : cases) {
        EXPECT_EQ(pcParseInt(text), expected) << '"' << text << '"';
    }
}

struct FloatCase {
    const char* text;
    double expected;
};

// An exponent without digits is dropped ("1e+" gives 1), and hexadecimal, "inf" and "nan", which
// strtod would accept, are not read. "1,5" stops at the comma and gives 1 even where the locale's
// decimal sign is a comma.
const FloatCase floatCases[] = {
    {"0.35", 0.35}, {"  -1.5e2", -150.0}, {"+.5", 0.5},       {"5.", 5.0},     {"2E-1", 0.2},
    {"1e", 1.0},    {"1e+", 1.0},         {"7e+1x", 70.0},    {"1.5xyz", 1.5}, {"abc", 0.0},
    {".", 0.0},     {"-", 0.0},           {"", 0.0},          {"e5", 0.0},     {"0x10", 0.0},
    {"0x1p3", 0.0}, {"inf", 0.0},         {"-infinity", 0.0}, {"nan", 0.0},    {"1,5", 1.0},
};

void expectFloatCases() {
    for (const FloatCase& c : floatCases) {
        EXPECT_EQ(pcParseFloat(c.text), c.expected) << '"' << c.text << '"';
    }
    EXPECT_TRUE(std::isinf(pcParseFloat("1e999")));
    EXPECT_EQ(static_cast<float>(pcParseFloat("0.35")), 0.35f);
}

TEST(ParseFloat, ReadsTheDecimalFormOnly) {
    expectFloatCases();
}

// A host locale with a decimal comma does not change what the run-time reads.
TEST(ParseFloat, IgnoresTheHostLocale) {
    ScratchDir dir;
    std::string command =
        "localedef -i de_DE -f UTF-8 " + dir.file("de_DE.UTF-8") + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        GTEST_SKIP() << "no locale with a decimal comma can be built here";
    }
    // glibc looks for locales in LOCPATH, so it must be set before the setlocale call.
    setenv("LOCPATH", dir.path().c_str(), 1);
    const char* set = std::setlocale(LC_ALL, "de_DE.UTF-8");
    if (set == nullptr) {
        unsetenv("LOCPATH");
        GTEST_SKIP() << "the locale built cannot be set";
    }
    // Proves the comma is in force; without it the second run would show nothing new.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    expectFloatCases();
    // The locale and the environment belong to the whole process, so both are put back for later
    // tests.
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
}

} // namespace
