/*
 * Checks the general helpers against exact results: unit-aware number text, cleaning of typed
 * numbers, file-name parts, NC words and list text, key names, waits, and version, folder and
 * registry access. Most tests walk a table of inputs and put the failing input into the message.
 * The others work on state outside the test, namely the decimal separator record, the escape key
 * state, the event loop, temporary folders and the registry. The separator test puts the old value
 * back, and the wait tests share a fixture that clears the escape state before and after each of
 * them.
 */
#include "core/GeneralUtils.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <ctime>
#include <fstream>
#include <locale>
#include <regex>

#include "platform/app/Application.h"
#include "platform/app/Waits.h"
#include "platform/rtl/NumberText.h"
#include "platform/testing/TestRoot.h"
#include "platform/win/Registry.h"
#include "platform/win/ShellFolders.h"

namespace {

// ---- Unit-aware number text -----------------------------------------------------------------------

struct TUnitsTextCase {
    // The length is in millimetres whatever Units says. Units only picks the display, so 25.4 with
    // Inch reads 1.0000.
    double Mm;
    TUnits Units;
    const char* Text;
};

TEST(GeneralUtilsUnits, FloatToStrUGivesDisplayText) {
    // Metric text has three decimals and inch text four. 12345.6789 reads 12345.680 and not
    // 12345.679, which matches rounding to seven significant digits (12345.68) and then filling up
    // to three decimals.
    const TUnitsTextCase cases[] = {
        {12.5, Metric, "12.500"},
        {1234.56789, Metric, "1234.568"},
        {12345.6789, Metric, "12345.680"},
        {0.0004, Metric, "0.000"},
        {-3.5, Metric, "-3.500"},
        {0.0, Metric, "0.000"},
        {25.4, Inch, "1.0000"},
        {100.0, Inch, "3.9370"},
        {-12.3456, Inch, "-0.4860"},
        {1000.0, Inch, "39.3701"},
        {0.0, Inch, "0.0000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatToStrU(c.Mm, c.Units), c.Text) << c.Mm << " mm, units " << c.Units;
}

TEST(GeneralUtilsUnits, StrToFloatUAndIntToStrUConvertToAndFromMillimetres) {
    // The unit tells how the text is read and the result is in millimetres: -0.5 inch gives -0.5 *
    // 25.4 = -12.7.
    EXPECT_DOUBLE_EQ(StrToFloatU("1", Inch), 25.4);
    EXPECT_DOUBLE_EQ(StrToFloatU("12.5", Metric), 12.5);
    EXPECT_DOUBLE_EQ(StrToFloatU("-0.5", Inch), -12.7);
    EXPECT_THROW(StrToFloatU("abc", Metric), vcl::EConvertError);
    // A decimal comma is refused here. StrToValidNumber, tested further down, is the helper that
    // turns one into a point.
    EXPECT_THROW(StrToFloatU("1,5", Inch), vcl::EConvertError);

    EXPECT_EQ(IntToStrU(100, Metric), "100");
    // 100 / 25.4 is 3.937, so the result is rounded to the nearest whole inch; cutting off the
    // decimals would give 3.
    EXPECT_EQ(IntToStrU(100, Inch), "4");
    EXPECT_EQ(IntToStrU(-254, Inch), "-10");

    // What is shown reads back as the same length within the shown precision.
    for (double mm : {0.0, 1.0, 12.345, -77.7, 999.999, 2540.0}) {
        // The tolerance is half of the last digit shown: 0.0005 mm for three metric decimals, and
        // below 0.00005 inch, which is 0.00127 mm.
        EXPECT_NEAR(StrToFloatU(FloatToStrU(mm, Metric), Metric), mm, 0.0005);
        EXPECT_NEAR(StrToFloatU(FloatToStrU(mm, Inch), Inch), mm, 0.00005 * 25.4);
    }
    EXPECT_EQ(UnitsToStr(Inch), "Inch");
    EXPECT_EQ(UnitsToStr(Metric), "Metric");
    // The UnitsString table and UnitsToStr use different words for Inch, so one cannot stand in
    // for the other where the text is stored or compared.
    EXPECT_STREQ(UnitsString[Inch], "Imperial");
}

TEST(GeneralUtilsUnits, DecimalSeparatorIsAProcessRecordOnly) {
    // setlocale with a null pointer only asks for the current name. The answer is copied into a
    // string because a later setlocale call may overwrite the buffer it points to.
    const std::string cNumeric = std::setlocale(LC_NUMERIC, nullptr);
    const std::string globalLocale = std::locale().name();
    const std::string kept = GetDecimalSeperator();
    // The old separator must not be empty, because the setter ignores an empty text and the
    // restore at the end would then leave the comma in place.
    ASSERT_EQ(kept.size(), 1u);

    SetDecimalSeperator(",");
    EXPECT_EQ(GetDecimalSeperator(), ",");
    EXPECT_EQ(std::setlocale(LC_NUMERIC, nullptr), cNumeric);
    EXPECT_EQ(std::locale().name(), globalLocale);
    EXPECT_EQ(FloatToStrU(1.5, Metric), "1.500"); // files and displays keep "."

    // An empty text changes nothing, so the comma set before is still there.
    SetDecimalSeperator("");
    EXPECT_EQ(GetDecimalSeperator(), ",");
    SetDecimalSeperator(kept);
    EXPECT_EQ(GetDecimalSeperator(), kept);
}

TEST(GeneralUtilsUnits, ValidateRealAndComparisonsAreStrict) {
    // Values closer to zero than 0.00001 become exactly zero, on both sides. The limit itself is
    // kept, as the third check shows.
    EXPECT_EQ(ValidateReal(0.000009), 0.0);
    EXPECT_EQ(ValidateReal(-0.000009), 0.0);
    EXPECT_EQ(ValidateReal(0.00001), 0.00001);
    EXPECT_EQ(ValidateReal(-5.0), -5.0);

    // A difference equal to the tolerance no longer counts as near. These values are exact in
    // binary, so 1.5 - 1.0 is exactly 0.5 and really hits the limit.
    EXPECT_TRUE(NearlyEqualReals(1.0, 1.25, 0.5));
    EXPECT_FALSE(NearlyEqualReals(1.0, 1.5, 0.5));
    EXPECT_TRUE(NearlyEqualSingles(2.0f, 2.25f, 0.5f));
    EXPECT_FALSE(NearlyEqualSingles(2.0f, 2.5f, 0.5f));
    // The angle comparison takes no tolerance from the caller: a gap of 0.00005 passes and one of
    // 0.0001 does not.
    EXPECT_TRUE(AnglesNearlyEqual(90.0L, 90.00005L));
    EXPECT_FALSE(AnglesNearlyEqual(0.0L, 0.0001L));
}

// ---- Cleaning typed numbers -----------------------------------------------------------------------

TEST(GeneralUtilsNumbers, StrToValidNumberKeepsWhatAConversionAccepts) {
    // The first comma or point becomes the decimal point and later ones are dropped, so 1,2.3
    // gives 1.23. Letters, spaces and a plus sign go as well, while a minus sign ahead of the
    // digits stays. Text without a digit gives 0, which still converts.
    const std::pair<const char*, const char*> cases[] = {
        {"1,5mm", "1.5"}, {"abc", "0"},  {"-", "0"},         {"1.2.3", "1.23"},    {"", "0"},
        {"+", "0"},       {"+12", "12"}, {"-12.5", "-12.5"}, {" 3 , 4 ", "3.4"},   {"1,2.3", "1.23"},
        {".", "0"},       {"-.", "0"},   {".5", ".5"},       {"X-10.0Y", "-10.0"},
    };
    for (const auto& [text, cleaned] : cases)
        EXPECT_EQ(StrToValidNumber(text), cleaned) << '"' << text << '"';
    // Every cleaned text with a single sign converts.
    for (const char* text : {"1,5mm", "abc", "", "-", ".", "Z -2,500 mm", "F1200.0"})
        EXPECT_NO_THROW(vcl::StrToFloat(StrToValidNumber(text))) << text;
}

TEST(GeneralUtilsNumbers, IntegerTextHelpers) {
    // Leading letters are skipped and the text ends at the decimal mark, so nothing is rounded:
    // +12.7 gives +12. A text that starts with the mark gives an empty result, which is not a
    // number a caller can convert.
    EXPECT_EQ(PrepStrToInt("+12.7"), "+12");
    EXPECT_EQ(PrepStrToInt("COM12"), "12");
    EXPECT_EQ(PrepStrToInt("a-3,9"), "-3");
    EXPECT_EQ(PrepStrToInt(".5"), "");

    // Digits are taken up to the first character that does not fit, and a failure gives 0. A
    // dollar sign starts hexadecimal, so $1F is 16 + 15 = 31, and 99999999999 gives 0 because it
    // does not fit into int32_t.
    const std::pair<const char*, int32_t> safe[] = {
        {" 12ab ", 12}, {"x", 0}, {"", 0}, {" -7 ", -7}, {"$1F", 31}, {"99999999999", 0}, {"007", 7},
    };
    for (const auto& [text, value] : safe)
        EXPECT_EQ(SafeStrToInt(text), value) << '"' << text << '"';

    // Blank text counts as zero, but trailing letters throw, where SafeStrToInt would keep the
    // digits in front of them.
    EXPECT_EQ(XStrToInt(""), 0);
    EXPECT_EQ(XStrToInt("   "), 0);
    EXPECT_EQ(XStrToInt("42"), 42);
    EXPECT_THROW(XStrToInt("4x"), vcl::EConvertError);

    EXPECT_TRUE(IsDigit('0'));
    EXPECT_TRUE(IsDigit('9'));
    EXPECT_FALSE(IsDigit('a'));
    // The slash comes directly before the digit 0 in ASCII, so this checks the lower edge of the
    // range.
    EXPECT_FALSE(IsDigit('/'));
}

// ---- Serial numbers as file-name parts ------------------------------------------------------------

TEST(GeneralUtilsText, SafeSerialNumberGivesAFileNamePart) {
    // Each unwanted character becomes one underscore, so the length stays the same. The six dots
    // and backslashes before etc become six underscores and cannot lead out of a folder. Different
    // serials can end up alike: a@b gives a_b, and an underscore is itself kept.
    const std::pair<const char*, const char*> cases[] = {
        {"AB*12 3", "AB_12_3"},
        {"H01234/005", "H01234_005"},
        {"a@b", "a_b"},
        {"..\\..\\etc", "______etc"},
        {"C:x<y>z?", "C_x_y_z_"},
        {"a|b\"c~{}", "a_b_c___"},
        {"Ab_[1]^`;=", "Ab_[1]^`;="},
        {"", ""},
    };
    for (const auto& [serial, safe] : cases)
        EXPECT_EQ(SafeSerialNumber(serial), safe) << serial;

    // Whatever the controller reports, the result names a file inside the backup folder.
    std::string every;
    // Codes 1 to 199 cover the control characters, all of printable ASCII and part of the range
    // above 127. The file name built from them below has 5 + 199 + 4 = 208 characters, under the
    // usual limit of 255.
    for (int c = 1; c < 200; ++c)
        every += static_cast<char>(c);
    const std::string safe = SafeSerialNumber(every);
    ASSERT_EQ(safe.size(), every.size());
    EXPECT_EQ(safe.find_first_of("/\\:*?\"<>|@. "), std::string::npos);
    const auto folder = cvtest::MakeTempDir("serial");
    std::ofstream(folder / ("MILL_" + safe + ".MOF")) << "x";
    EXPECT_TRUE(std::filesystem::exists(folder / ("MILL_" + safe + ".MOF")));
    // Exactly one entry in the folder shows that the whole text was taken as one plain file name.
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
}

// ---- NC word and text helpers ---------------------------------------------------------------------

TEST(GeneralUtilsText, FindTokenLooksOnlyAtTheFirstLetter) {
    // Case is ignored in the line but not in the token: X2 is found in x2 y3, while g1 misses G1.
    // Only the first matching letter counts, so G28 is missed behind G0, and numbers are compared
    // whole, so N10 does not match N100.
    struct {
        const char* Token;
        const char* Line;
        bool Found;
    } const cases[] = {
        {"N10", "N100 G1", false}, {"g1", "G1 X2", false}, {"G28", "G0 G28", false},
        {"G28", "G28 X0", true},   {"X2", "x2 y3", true},  {"N10", "N10G1", true},
        {"M3", "S100", false},     {"G1", "G X1", false},  {"Z-5", "Z-5 F100", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindToken(c.Token, c.Line), c.Found) << c.Token << " in " << c.Line;
    // A number that is not whole throws, whether it stands in the line or in the token, and so
    // does an empty token. Callers that pass on typed text have to expect the exception.
    EXPECT_THROW(FindToken("G1", "G1.5"), vcl::EConvertError);
    EXPECT_THROW(FindToken("Gx", "G1"), vcl::EConvertError);
    EXPECT_THROW(FindToken("", "G1"), vcl::EConvertError);
}

TEST(GeneralUtilsText, SeperateID_FileSplitsNumberAndFile) {
    // The number falls back to 1 when there is none or when it does not fit into int32_t, and the
    // file name is still split off. Spaces inside the file name are kept.
    struct {
        const char* Text;
        int32_t Number;
        const char* File;
    } const cases[] = {
        {"SUBPROGRAM 12 PART.FNC", 12, "PART.FNC"},
        {"  7   a b.fnc", 7, "a b.fnc"},
        {"SUBPROGRAM", 1, ""},
        {"x.fnc", 1, "x.fnc"},
        {"99999999999 big.fnc", 1, "big.fnc"},
        {"", 1, ""},
    };
    for (const auto& c : cases) {
        // No row expects -5 or old, so an output that the helper leaves untouched fails the test.
        int32_t number = -5;
        std::string file = "old";
        SeperateID_File(number, file, c.Text);
        EXPECT_EQ(number, c.Number) << c.Text;
        EXPECT_EQ(file, c.File) << c.Text;
    }
}

TEST(GeneralUtilsText, XStartsWith) {
    // The prefix comes first and the text second. The last argument set to true makes the
    // comparison case sensitive.
    EXPECT_TRUE(XStartsWith("ab", "abc", true));
    EXPECT_FALSE(XStartsWith("AB", "abc", true));
    EXPECT_TRUE(XStartsWith("AB", "abc", false));
    EXPECT_FALSE(XStartsWith("abcd", "abc", false));
    EXPECT_TRUE(XStartsWith("", "abc", true));
}

TEST(GeneralUtilsText, ReadSLSectionValuesCopiesOneSection) {
    const vcl::TStringList lines = {"[First]", "a=1", "  [Tools] ", " T1=6 ", "", "T2=8", "  [Next]", "x=1"};
    vcl::TStringList section = {"stale"};
    // The header is found despite its case and the spaces around it. The old content of the output
    // list is dropped, blank lines are left out and the remaining lines keep their spaces. The
    // result is the index of the section's last line: T2=8 is at 5, just before the next header at
    // 6.
    EXPECT_EQ(ReadSLSectionValues(lines, "tools", section), 5);
    EXPECT_EQ(section.Items(), (std::vector<std::string>{" T1=6 ", "T2=8"}));

    EXPECT_EQ(ReadSLSectionValues(lines, "Next", section), 7);
    EXPECT_EQ(section.Items(), (std::vector<std::string>{"x=1"}));

    // A missing section gives the last index of the list, the same 7 as the section found above,
    // so the result does not reveal a miss. An empty list gives -1.
    EXPECT_EQ(ReadSLSectionValues(lines, "Missing", section), 7);
    EXPECT_EQ(section.Count(), 0);
    EXPECT_EQ(ReadSLSectionValues(vcl::TStringList{}, "Missing", section), -1);
}

TEST(GeneralUtilsText, CommaTextRoundTrip) {
    EXPECT_EQ(StringToComma("a b\r\nc"), "\"a b\",c");
    EXPECT_EQ(CommaToString("\"a b\",c"), "a b\r\nc");
    // The closing comma stands for the empty item after the line break. Without it the round trip
    // below would lose that break.
    EXPECT_EQ(StringToComma("x\r\n"), "x,");
    EXPECT_EQ(StringToComma("say \"hi\""), "\"say \"\"hi\"\"\"");
    EXPECT_EQ(StringToComma("1,2"), "\"1,2\"");
    // A bare LF separates items too, but CommaToString joins with CR LF, so such a text does not
    // come back unchanged.
    EXPECT_EQ(StringToComma("a\nb"), "a,b");
    EXPECT_EQ(StringToComma(""), "");
    EXPECT_EQ(CommaToString("  a ,  b,,c  "), "a\r\nb\r\n\r\nc");
    EXPECT_EQ(CommaToString("\"open"), "open");
    // The explicit length of 4 puts the NUL and the characters after it into the string. The
    // conversion still ends at the NUL.
    EXPECT_EQ(CommaToString(std::string("a\0,b", 4)), "a");

    for (const char* text : {"one", "a b\r\nc", "x\r\n", "\r\n\r\n", "q\"uote\r\n, comma\r\n\ttab",
                             "x\r\n\r\ny", "\"\"", " lead\r\ntrail "})
        EXPECT_EQ(CommaToString(StringToComma(text)), text) << '"' << text << '"';
}

// ---- Keys -----------------------------------------------------------------------------------------

TEST(GeneralUtilsKeys, KeyDescriptions) {
    const std::pair<uint16_t, const char*> cases[] = {
        {18, ""},
        {189, "- key"},
        {48, "0 key"},
        {90, "Z key"},
        {101, "Numeric 5 key"},
        {112, "F1 key"},
        {135, "F24 key"},
        {32, "SPACEBAR"},
        {27, "ESC key"},
        {8, "BACKSPACE key"},
        {44, "PRINT SCREEN key"},
        {110, "Decimal key"},
        {145, "SCROLL LOCK key"},
        {0, ""},
        {42, ""},
        {136, ""},
        {0xFFFF, ""},
    };
    for (const auto& [key, name] : cases)
        EXPECT_EQ(GetKeyDescription(key), name) << key;

    // The named table holds 101 keys; the punctuation keys come from the layout.
    int named = 0;
    // Walks all one-byte key codes and counts those with a fixed name.
    for (int key = 0; key < 256; ++key) {
        const std::string d = GetKeyDescription(static_cast<uint16_t>(key));
        // Leaves out names made of one character and the word key from code 0xBA up, such as the
        // minus key at 189, since they depend on the keyboard layout. The 0 key has the same form,
        // but its code 48 is lower, so it counts.
        if (!d.empty() && !(d.size() == 5 && d.substr(1) == " key" && key >= 0xBA)) ++named;
    }
    EXPECT_EQ(named, 101);
}

// ---- Waits ----------------------------------------------------------------------------------------

class GeneralUtilsWaits : public testing::Test {
protected:
    // Both calls are needed: letting the key go does not forget a press that was already recorded,
    // as the escape loop test below relies on.
    void SetUp() override {
        vcl::SetEscapePressed(false);
        vcl::ClearEscape();
    }
    // The escape loop test ends with the key still held down, which would otherwise end waits in
    // later tests.
    void TearDown() override {
        vcl::SetEscapePressed(false);
        vcl::ClearEscape();
    }
};

TEST_F(GeneralUtilsWaits, ZeroDelayRunsPendingEventsOnce) {
    int ran = 0;
    for (auto* wait : {&Delay, &DelayKeepCursor, &DUtils::Delay}) {
        ran = 0;
        // A zero timer is due on the next pass of the event loop, so a wait that returned without
        // running the loop would leave ran at 0.
        QTimer::singleShot(0, [&] { ++ran; });
        wait(0);
        EXPECT_EQ(ran, 1);
    }
    Delay(-5); // a negative wait is no wait
}

TEST_F(GeneralUtilsWaits, DelayRunsEventsUntilTheTimeOutWithoutBurningACore) {
    bool timerRan = false;
    QTimer::singleShot(20, [&] { timerRan = true; });
    // steady_clock measures elapsed time and std::clock processor time. A polling wait would use
    // nearly as much of the second as of the first, and the test allows half.
    const auto wall0 = std::chrono::steady_clock::now();
    const std::clock_t cpu0 = std::clock();
    Delay(300);
    const double cpuMs = 1000.0 * double(std::clock() - cpu0) / CLOCKS_PER_SEC;
    const double wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall0).count();
    EXPECT_TRUE(timerRan);
    // The wait is stretched or shortened by WaitScale, so the bound follows it, less 1 ms of
    // slack. There is no upper bound, because a busy machine may return late.
    EXPECT_GE(wallMs, 300.0 * vcl::WaitScale() - 1.0);
    EXPECT_LT(cpuMs, 0.5 * wallMs); // sleeping in the event loop, not polling
}

TEST_F(GeneralUtilsWaits, EscapePressedDuringAWaitEndsAnEscapeLoop) {
    EXPECT_FALSE(CheckForEscape());
    // Press and release happen in the same callback, so no check can catch the key while it is
    // down. The loop ends only if the press is remembered.
    QTimer::singleShot(30, [] {
        vcl::SetEscapePressed(true);
        vcl::SetEscapePressed(false);
    });
    int rounds = 0;
    // The cap on rounds turns a lost press into a failed test and not an endless loop.
    while (!CheckForEscape() && rounds < 1000) {
        DelayKeepCursor(10);
        ++rounds;
    }
    EXPECT_LT(rounds, 1000);
    EXPECT_FALSE(CheckForEscape()); // the press was seen once

    vcl::SetEscapePressed(true); // held down
    // A held key is reported at every check, unlike the released press above, which is used up by
    // the first one.
    EXPECT_TRUE(CheckForEscape());
    EXPECT_TRUE(CheckForEscape());
}

// ---- System ---------------------------------------------------------------------------------------

TEST(GeneralUtilsSystem, VersionTextOfOwnProgramsOnly) {
    const std::string version = GetVersionNumber();
    EXPECT_TRUE(std::regex_match(version, std::regex(R"(Ver: \d+\.\d+\.\d+\.\d+)"))) << version;
    EXPECT_EQ(GetExeVersionNumber(vcl::Application.ExeName()), version);

    const auto folder = cvtest::MakeTempDir("bin");
    // The file holds just an x, so the version cannot have been read from its content. The name
    // decides, and the file must exist.
    std::ofstream(folder / "cutvane6") << "x";
    std::ofstream(folder / "notes.txt") << "x";
    EXPECT_EQ(GetExeVersionNumber((folder / "cutvane6").string()), version);
    EXPECT_EQ(GetExeVersionNumber((folder / "CUTVANE6").string()), version); // resolved without case
    EXPECT_EQ(GetExeVersionNumber((folder / "notes.txt").string()), "");
    EXPECT_EQ(GetExeVersionNumber((folder / "flashgate").string()), ""); // not there
    EXPECT_EQ(GetExeVersionNumber(""), "");
    EXPECT_EQ(GetOSVersion(), 2);
}

TEST(GeneralUtilsSystem, UserAndProgramFolder) {
    EXPECT_FALSE(GetUser().empty());
    EXPECT_LT(GetUser().size(), 260u);
    // The folder ends with a slash, so a file name can be appended directly.
    EXPECT_EQ(DUtils::Get_app_path(), win::ProgramDataDir() + "/");
    EXPECT_EQ(WorkArea(1, 2, 3, 4), (TWorkArea{1, 2, 3, 4}));
}

TEST(GeneralUtilsSystem, DelRegKeyRemovesTheKeyWithItsSubKeys) {
    {
        win::TRegistry reg;
        // Creation is asserted because the check for the missing key at the end would also pass if
        // the key had never been there. Col1 lies two levels below Grid, so the removal has to go
        // down through the sub-keys.
        ASSERT_TRUE(reg.OpenKey("\\Software\\Morvane\\Grid\\Columns\\Col1", true));
        ASSERT_TRUE(reg.WriteString("Width", "64"));
        ASSERT_TRUE(reg.OpenKey("\\Software\\Morvane\\Keep", true));
    }
    // The path works without a leading backslash and with a trailing one. The empty and the
    // unknown path after it must do nothing, which the surviving Keep key confirms.
    DelRegKey("Software\\Morvane\\Grid\\");
    DelRegKey("");
    DelRegKey("Software\\Morvane\\NoSuchKey");
    win::TRegistry reg;
    EXPECT_FALSE(reg.KeyExists("\\Software\\Morvane\\Grid"));
    EXPECT_TRUE(reg.KeyExists("\\Software\\Morvane\\Keep"));
}

} // namespace
