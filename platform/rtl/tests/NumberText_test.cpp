// Number text: the run-time library's results, with the process in a comma-decimal locale.
#include "platform/rtl/NumberText.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <sstream>

#include "platform/testing/CommaLocale.h"

using namespace vcl;

namespace {

// Checks the conversions between numbers and text against literal results while the process runs
// in a locale whose decimal sign is a comma. SetUp installs that locale before each test and
// proves it is in force, so a conversion that took its sign from the locale would give "1,5" and
// fail. Many tests walk a table with non-fatal checks that print the input, so one bad row does
// not hide the rest. The last test joins both directions by reading back what FloatToStr wrote.
class NumberText : public testing::Test {
protected:
    void SetUp() override {
        const std::string installed = cvtest::InstallCommaDecimalLocale();
        // A fatal failure in SetUp makes gtest skip the test body, so no test can pass merely
        // because the comma locale was not there.
        ASSERT_FALSE(installed.empty());
        RecordProperty("locale", installed);
        // The locale really is in force for streams (and for the C library when it could be made).
        std::ostringstream os;
        os.imbue(std::locale());
        os << 1.5;
        ASSERT_EQ(os.str(), "1,5");
    }
};

struct FloatCase {
    double value;
    const char* text;
};

TEST_F(NumberText, FloatToStrGivesTheGeneralFifteenDigitForm) {
    const double inf = std::numeric_limits<double>::infinity();
    // At most 15 significant digits, trailing zeros dropped: 0.1 + 0.2 is 0.30000000000000004 in
    // binary and prints as "0.3". Plain notation holds up to 15 integer digits and down to 0.0001;
    // beyond that comes the E form, without "+" or padding in the exponent. So 999999999999999
    // stays plain but 1e15 is "1E15", and 0.000099999 is "9.9999E-5". Negative zero loses its
    // sign.
    const FloatCase cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {0.5, "0.5"},
        {1.5, "1.5"},
        {2.5, "2.5"},
        {-0.5, "-0.5"},
        {-2.5, "-2.5"},
        {10, "10"},
        {100.5, "100.5"},
        {-1234.5678, "-1234.5678"},
        {9e9, "9000000000"},  // the not-given mark
        {9999999, "9999999"}, // the not-given group
        {0.1 + 0.2, "0.3"},
        {1.0 / 3.0, "0.333333333333333"},
        {2.0 / 3.0, "0.666666666666667"},
        {123456789012345.6, "123456789012346"},
        {999999999999999.0, "999999999999999"},
        {999999999999999.9, "1E15"}, // rounding to 15 digits carries into the 16th
        {1e15, "1E15"},
        {1e16, "1E16"},
        {123456789012345678.0, "1.23456789012346E17"},
        {-1.5e20, "-1.5E20"},
        {1e100, "1E100"},
        {0.0001, "0.0001"},
        {0.00012345, "0.00012345"},
        {0.000099999, "9.9999E-5"},
        {1e-5, "1E-5"},
        {1.5e-7, "1.5E-7"},
        {-2.5e-10, "-2.5E-10"},
        {std::numeric_limits<double>::max(), "1.79769313486232E308"},
        {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
        {inf, "INF"},
        {-inf, "-INF"},
        {std::nan(""), "NAN"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatToStr(c.value), c.text) << c.value;
}

TEST_F(NumberText, RoundSendsHalvesToTheEvenNeighbour) {
    // Exact halves go to the even neighbour, so 1.5 and 2.5 both give 2. Adding 0.5 first would
    // fail in two places: 0.49999999999999994 + 0.5 rounds up to 1.0, and 4503599627370497 + 0.5
    // cannot be held and becomes ...498. Values outside the 64-bit range stop at its ends, and NaN
    // gives 0.
    const struct {
        double value;
        int64_t rounded;
    } cases[] = {
        {0.5, 0},
        {1.5, 2},
        {2.5, 2},
        {3.5, 4},
        {-0.5, 0},
        {-1.5, -2},
        {-2.5, -2},
        {2.4999999, 2},
        {2.5000001, 3},
        {0.49999999999999994, 0}, // where floor(x + 0.5) goes wrong
        {-0.49999999999999994, 0},
        {1e15 + 0.5, 1000000000000000},
        {4503599627370497.0, 4503599627370497},
        {-0.0, 0},
        {std::nan(""), 0},
        {1e30, std::numeric_limits<int64_t>::max()},
        {-1e30, std::numeric_limits<int64_t>::min()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Round(c.value), c.rounded) << c.value;
    EXPECT_EQ(Round(static_cast<float>(2.5f)), 2);
    EXPECT_EQ(Trunc(2.7), 2);
    EXPECT_EQ(Trunc(-2.7), -2);
    // Int and Frac both keep the sign and add up to the value: -2.0 + -0.5 = -2.5. Unlike Trunc,
    // Int returns a real.
    EXPECT_EQ(Int(-2.5), -2.0);
    EXPECT_EQ(Frac(-2.5), -0.5);
    EXPECT_EQ(Frac(3.25), 0.25);
}

// For ffFixed and ffNumber the precision limits the significant digits before the decimals are
// laid out: 12345.6789 with 7 becomes 12345.68 and is then padded to "12345.680". For ffGeneral
// and ffExponent the last number is instead the least count of exponent digits, so 1e-5 with 2
// gives "1E-05".
TEST_F(NumberText, FloatToStrFLayouts) {
    // Halves go away from zero here (2.5 gives "3"), unlike in Round. The sign is decided after
    // rounding, so -0.0001 prints without one, and a carry can add a digit and a separator: -999.5
    // becomes "-1,000".
    const struct {
        double value;
        TFloatFormat format;
        int precision, digits;
        const char* text;
    } cases[] = {
        // lengths for display: metric (7, 3), inch (6, 4)
        {12.5, ffFixed, 7, 3, "12.500"},
        {1234.56789, ffFixed, 7, 3, "1234.568"},
        {12345.6789, ffFixed, 7, 3, "12345.680"},
        {25.4 / 25.4, ffFixed, 6, 4, "1.0000"},
        {100 / 25.4, ffFixed, 6, 4, "3.9370"},
        {-0.0001, ffFixed, 7, 3, "0.000"}, // rounds to zero: no "-0.000"
        {-0.0005, ffFixed, 7, 3, "-0.001"},
        {2.5, ffFixed, 15, 0, "3"},
        {0.125, ffFixed, 15, 2, "0.13"},
        {1e10, ffFixed, 7, 3, "1E10"}, // more integer digits than the precision
        {1234567, ffGeneral, 6, 0, "1.23457E6"},
        {0.1234567, ffGeneral, 6, 0, "0.123457"},
        {12.5, ffGeneral, 6, 0, "12.5"},
        {1e-5, ffGeneral, 15, 2, "1E-05"},
        {12345.678, ffExponent, 4, 2, "1.235E+04"},
        {-0.00012345, ffExponent, 3, 0, "-1.23E-4"},
        {0.0, ffExponent, 3, 3, "0.00E+000"},
        {1234567.891, ffNumber, 15, 2, "1,234,567.89"},
        {-999.5, ffNumber, 15, 0, "-1,000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatToStrF(c.value, c.format, c.precision, c.digits), c.text)
            << c.value << " " << c.precision << " " << c.digits;
}

TEST_F(NumberText, FormatSpecifiers) {
    // Rounding looks at the stored binary value, so 2.675, held slightly below the half, gives
    // "2.67". A half that is exact in binary goes away from zero: 0.125 gives "0.13" and 2.5 gives
    // "3", where Round would give 2.
    EXPECT_EQ(Format("%1.3f", 1.0005), "1.000"); // 1.000499999... in binary
    EXPECT_EQ(Format("%1.3f", 2.0005), "2.001"); // 2.000500000...1 in binary
    EXPECT_EQ(Format("%.2f", 2.675), "2.67");
    EXPECT_EQ(Format("%1.3f", 12.3456), "12.346");
    EXPECT_EQ(Format("%.2f", 0.125), "0.13");
    EXPECT_EQ(Format("%1.0f", 2.5), "3");
    EXPECT_EQ(Format("%.0f", -0.4), "0");
    // Without a precision "%f" shows two decimals, not the six of C's printf.
    EXPECT_EQ(Format("%f", 1.0 / 3.0), "0.33");
    EXPECT_EQ(Format("%8.4f", 3.14159), "  3.1416");
    EXPECT_EQ(Format("%8.4f", -3.14159), " -3.1416");
    EXPECT_EQ(Format("%-8.2f|", 1.5), "1.50    |");
    // Whole numbers are accepted for "%f": the 1 prints as "1.0000". The reverse, a real for "%d",
    // is refused in the next test.
    EXPECT_EQ(Format("%4.4f,%4.4f,%4.4f", 1, 2.5, -3.0), "1.0000,2.5000,-3.0000");
    EXPECT_EQ(Format("%1.4f", 9e9), "9000000000.0000");
    EXPECT_EQ(Format("%d|%d", -5, int64_t{1} << 40), "-5|1099511627776");
    EXPECT_EQ(Format("%.2d", 5), "05");
    // For "%d" the precision is a least count of digits filled with zeros, and the sign is not
    // counted.
    EXPECT_EQ(Format("%.4d", -5), "-0005");
    EXPECT_EQ(Format("%0:0.2d%0:0.2d", 7), "0707");
    // An index also moves the position for what follows: "%1:s" takes "b", "%0:s" takes "a", and
    // the plain "%s" continues with argument 1, "b" again.
    EXPECT_EQ(Format("%1:s-%0:s-%s", "a", "b"), "b-a-b");
    EXPECT_EQ(Format("%s.dll %s %d.%d.%d.%d", "lib", "v", 1, 2, 3, 4), "lib.dll v 1.2.3.4");
    EXPECT_EQ(Format("%5s|%-5s|%.2s", "ab", "cd", "xyz"), "   ab|cd   |xy");
    EXPECT_EQ(Format("%s%s", 'G', std::string("01")), "G01");
    // Hex digits are upper case, and a negative int shows its 32-bit pattern, eight digits for -1.
    EXPECT_EQ(Format("%x|%.4X|%x", 255, 255, -1), "FF|00FF|FFFFFFFF");
    EXPECT_EQ(Format("%u", -1), "4294967295");
    // A "*" takes its width from the arguments ahead of the value: 5 then 42, and 4 then 7.
    EXPECT_EQ(Format("%*d|%-*d|", 5, 42, 4, 7), "   42|7   |");
    EXPECT_EQ(Format("%.*f", 1, 2.25), "2.3");
    EXPECT_EQ(Format("%e", 1234.5), "1.23450000000000E+003");
    // For "%e" the precision counts significant digits, not decimals: 3 gives "-1.23". The
    // exponent has a sign and at least three digits.
    EXPECT_EQ(Format("%.3e", -0.000123456), "-1.23E-004");
    EXPECT_EQ(Format("%g|%g", 0.5, 100.0), "0.5|100");
    EXPECT_EQ(Format("%n", 1234567.891), "1,234,567.89");
    EXPECT_EQ(Format("100%%"), "100%");
    EXPECT_EQ(Format("%d bits", std::vector<TVarRec>{32}), "32 bits");
}

TEST_F(NumberText, FormatRefusesWhatDoesNotFit) {
    EXPECT_THROW(Format("%d", 1.5), EConvertError);
    EXPECT_THROW(Format("%d"), EConvertError);
    EXPECT_THROW(Format("%s", 5), EConvertError);
    EXPECT_THROW(Format("%f", "x"), EConvertError);
    // An unknown type letter throws, and so does a specifier that ends before its letter, instead
    // of being copied to the result.
    EXPECT_THROW(Format("%q", 1), EConvertError);
    EXPECT_THROW(Format("%5", 1), EConvertError);
}

// A "0" in the picture prints a digit in any case, a "#" just when the number needs one: "#.##"
// turns 0.5 into ".5", and "#" turns 0 into an empty text. "E+" shows the exponent's sign both
// ways, "E-" for negative exponents, so 1234.5 gives "1.2E3" under "0.0E-0".
TEST_F(NumberText, FormatFloatPictures) {
    // Semicolons part the pictures for positive, negative and zero values. The choice follows the
    // rounded value: 0.001 is zero at two decimals and takes the third picture. An empty second
    // picture falls back to the first with a minus sign. Quoted text is copied, so "'#'0" gives
    // "#7", and an empty picture gives the general form.
    const struct {
        const char* format;
        double value;
        const char* text;
    } cases[] = {
        {"0.000", 10, "10.000"},
        {"0.000", -2.5, "-2.500"},
        {"0.000", 9e9, "9000000000.000"},
        {"0.000", 1234.56789, "1234.568"},
        {"0.000", -0.0001, "0.000"},
        {"0.0000", 100 / 25.4, "3.9370"},
        {"0", 2.5, "3"}, // pictures round halves away from zero
        {"0", 0.5, "1"},
        {"0", -0.5, "-1"},
        {"0.00", 1.005, "1.00"}, // 1.00499999... in binary
        {"0.00", 0.125, "0.13"},
        {"00", 5, "05"},
        {"#,##0.00", 1234567.891, "1,234,567.89"},
        {"#,##0.00", 12.3, "12.30"},
        {"#,##0", 999.6, "1,000"},
        {"#,##0", -1234, "-1,234"},
        {"0.###", 1.5, "1.5"},
        {"0.###", 2, "2"},
        {"0.0##", 2, "2.0"},
        {"#.##", 0.5, ".5"},
        {"#", 0, ""},
        {"0.00E+00", 1234.5, "1.23E+03"},
        {"0.00E+00", 0.00012345, "1.23E-04"},
        {"0.0E-0", 1234.5, "1.2E3"},
        {"0.00;(0.00)", -1.5, "(1.50)"},
        {"0.00;(0.00);zero", 0, "zero"},
        {"0.00;(0.00);zero", 0.001, "zero"},
        {"0.00;;zero", -1.5, "-1.50"},
        {"0.0 mm", 2.25, "2.3 mm"},
        {"\"X\"0.000", 1.5, "X1.500"},
        {"'#'0", 7, "#7"},
        {"", 1.5, "1.5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFloat(c.format, c.value), c.text) << c.format << " " << c.value;
}

TEST_F(NumberText, StrToFloatTakesThePointOnly) {
    const struct {
        const char* text;
        double value;
    } good[] = {
        {"1.5", 1.5},  {" 1.5 ", 1.5}, {"-2.5e3", -2500}, {"+3", 3},     {".5", 0.5},
        {"5.", 5},     {"1E-400", 0},  {"9E9", 9e9},      {"-0", -0.0},  {"0.1", 0.1},
        {"1e+2", 100}, {"+.5", 0.5},   {"-1e-400", -0.0}, {"+1E+1", 10},
    };
    for (const auto& c : good) {
        // Starts at a value that no row expects, so a call that reports success without storing a
        // result is caught.
        double v = -1;
        EXPECT_TRUE(TryStrToFloat(c.text, v)) << c.text;
        // Negative and positive zero compare equal, so the rows with -0.0 check that the text is
        // accepted and gives zero, not which sign the zero has.
        EXPECT_EQ(v, c.value) << c.text;
        EXPECT_EQ(StrToFloat(c.text), c.value) << c.text;
    }
    // Blanks may surround the number, but a tab may not. Too large a value ("1e400") is refused,
    // while one too small ("1E-400" above) is accepted as zero.
    const char* bad[] = {"",    " ",   "1,5",  "1.5.2", "abc", "1e",  "e5",   ".",    "-",
                         "inf", "nan", "0x10", "1e400", "- 1", "1 2", "1.5x", "\t1.5"};
    for (const char* t : bad) {
        double v = 7;
        EXPECT_FALSE(TryStrToFloat(t, v)) << t;
        // A failed attempt must leave the caller's variable as it was.
        EXPECT_EQ(v, 7) << t;
        EXPECT_EQ(StrToFloatDef(t, -9), -9) << t;
        EXPECT_THROW(StrToFloat(t), EConvertError) << t;
    }
}

TEST_F(NumberText, StrToIntRules) {
    // Hex takes "$", "0x" or "x" and fills the 32 bits as a pattern, so "$FFFFFFFF" is -1, while
    // the decimal 2147483648 is out of range.
    const struct {
        const char* text;
        int32_t value;
    } good[] = {
        {"42", 42},
        {" 42", 42},
        {"-42", -42},
        {"+7", 7},
        {"$FF", 255},
        {"0x1F", 31},
        {"$FFFFFFFF", -1},
        {"2147483647", 2147483647},
        {"x10", 16},
        {"-$10", -16},
        {"-2147483648", INT32_MIN},
    };
    for (const auto& c : good) {
        EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
        EXPECT_EQ(StrToIntDef(c.text, 99), c.value) << c.text;
    }
    // A blank is accepted before the number but not after it. "$1FFFFFFFF" needs 33 bits and is
    // refused, not cut to 32.
    const char* bad[] = {"", "2147483648", "-2147483649", "42 ", "4.2", "$", "-", "1e3", "$1FFFFFFFF", "abc"};
    for (const char* t : bad) {
        int32_t v = 5;
        EXPECT_FALSE(TryStrToInt(t, v)) << t;
        EXPECT_EQ(v, 5) << t;
        EXPECT_EQ(StrToIntDef(t, 99), 99) << t;
        EXPECT_THROW(StrToInt(t), EConvertError) << t;
    }
    EXPECT_EQ(StrToInt64("9223372036854775807"), INT64_MAX);
    // The magnitude of this value is one more than INT64_MAX, so parsing it as a positive number
    // first and negating later would overflow.
    EXPECT_EQ(StrToInt64("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(StrToInt64("$FFFFFFFFFFFFFFFF"), -1);
    EXPECT_EQ(StrToInt64Def("9223372036854775808", 3), 3);
}

TEST_F(NumberText, TextRoundTripsThroughFloatToStr) {
    // What the settings store writes it must read back; 15 digits keep every value typed by a user.
    for (double v : {0.1, 2.54, -123.456, 1e-7, 6.02214076e23, 9e9, 1.0 / 3.0}) {
        // Fifteen digits do not hold every double exactly: 1/3 is written as "0.333333333333333",
        // which is off by about 1e-15 of its size. Hence the value is compared within a relative
        // 1e-14, while the text must come out identical the second time.
        const double back = StrToFloat(FloatToStr(v));
        EXPECT_NEAR(back, v, std::fabs(v) * 1e-14) << v;
        EXPECT_EQ(FloatToStr(back), FloatToStr(v));
    }
}

} // namespace
