/*
 * Supplies free helpers over the platform layer: waits, key names, unit-aware number text,
 * tolerant comparisons, parsing of NC and comma text, and queries about user, program and
 * registry. Lengths stay in millimetres inside the program and are scaled by one shared factor on
 * their way out through FloatToStrU and back through StrToFloatU. StringToComma and CommaToString
 * form a similar pair and share one test for blanks and control characters. The only state kept
 * between calls is the decimal separator record, filled by the first query or by an explicit set,
 * and used under its lock. Both version queries return the same text, built from the version
 * macros.
 */
#include "core/GeneralUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <locale>
#include <mutex>
#include <system_error>
#include <vector>

#include <pwd.h>
#include <unistd.h>

#include "platform/app/Application.h"
#include "platform/app/Waits.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/Strings.h"
#include "platform/win/Registry.h"
#include "platform/win/ShellFolders.h"
#include "platform/win/WinPaths.h"

#ifndef CV_VERSION_FOUR
// These fallbacks apply when the build defines no version. The value must be string text, because
// it is joined to "Ver: " in OwnVersionText.
#define CV_VERSION_FOUR "0.0.0.0"
#endif
#ifndef CV_VERSION_SPECIAL_BUILD
// This and the pre-release macro are tested in ordinary if conditions, so they need a value even
// when the feature is off; 0 leaves the suffix out.
#define CV_VERSION_SPECIAL_BUILD 0
#endif
#ifndef CV_VERSION_PRERELEASE
#define CV_VERSION_PRERELEASE 0
#endif

namespace {

// Used for both directions of conversion, so a value shown in inches and read back differs only by
// the rounding of its text.
constexpr double MmPerInch = 25.4;

// Compares character codes directly, so the answer does not depend on a locale and bytes above 127
// simply give false.
bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

// Codes 1 to 32: the blanks and control characters that end or force quoting of a comma item.
bool IsBlankOrControl(char c) {
    // NUL is left out on purpose of the range: CommaToString cuts its input there rather than
    // skipping it.
    const auto u = static_cast<unsigned char>(c);
    return u >= 1 && u <= 32;
}

} // namespace

// ---- Waits and keys -------------------------------------------------------------------------------

// A wait of no time still lets the pending events run once, as every wait does.
void Delay(int32_t milliseconds) {
    // The test must come before the cast: -1 turned into uint32_t would be 4294967295, a wait of
    // about 49 days.
    if (milliseconds <= 0)
        vcl::ProcessMessages();
    else
        vcl::Delay(static_cast<uint32_t>(milliseconds));
}

void DelayKeepCursor(int32_t milliseconds) {
    if (milliseconds <= 0)
        vcl::ProcessMessages();
    else
        vcl::DelayKeepCursor(static_cast<uint32_t>(milliseconds));
}

bool CheckForEscape() {
    return vcl::CheckForEscape();
}

namespace {

struct TNamedKey {
    uint16_t Key;
    const char* Name;
};

// The keys with a name of their own; digits, letters, keypad digits and function keys follow rules.
constexpr TNamedKey NamedKeys[] = {
    {VK_BACK, "BACKSPACE key"},
    {VK_TAB, "TAB key"},
    {VK_CLEAR, "CLEAR key"},
    {VK_RETURN, "ENTER key"},
    {VK_SHIFT, "SHIFT key"},
    {VK_CONTROL, "CTRL key"},
    {VK_CAPITAL, "CAPS LOCK key"},
    {VK_ESCAPE, "ESC key"},
    {VK_SPACE, "SPACEBAR"},
    {VK_PRIOR, "PAGE UP key"},
    {VK_NEXT, "PAGE DOWN key"},
    {VK_END, "END key"},
    {VK_HOME, "HOME key"},
    {VK_LEFT, "LEFT ARROW key"},
    {VK_UP, "UP ARROW key"},
    {VK_RIGHT, "RIGHT ARROW key"},
    {VK_DOWN, "DOWN ARROW key"},
    {VK_SELECT, "SELECT key"},
    {VK_EXECUTE, "EXECUTE key"},
    {VK_SNAPSHOT, "PRINT SCREEN key"},
    {VK_INSERT, "INS key"},
    {VK_DELETE, "DEL key"},
    {VK_HELP, "HELP key"},
    {VK_MULTIPLY, "Multiply key"},
    {VK_ADD, "Add key"},
    {VK_SEPARATOR, "Separator key"},
    {VK_SUBTRACT, "Subtract key"},
    {VK_DECIMAL, "Decimal key"},
    {VK_DIVIDE, "Divide key"},
    {VK_NUMLOCK, "NUM LOCK key"},
    {VK_SCROLL, "SCROLL LOCK key"},
};

// Characters of the punctuation keys in the US layout, which stands in for the keyboard layout.
struct TLayoutKey {
    uint16_t Key;
    char Char;
};
// Two entries give a backslash, so a description does not always identify a single key.
constexpr TLayoutKey LayoutKeys[] = {
    {VK_OEM_1, ';'},      {VK_OEM_PLUS, '='}, {VK_OEM_COMMA, ','}, {VK_OEM_MINUS, '-'},
    {VK_OEM_PERIOD, '.'}, {VK_OEM_2, '/'},    {VK_OEM_3, '`'},     {VK_OEM_4, '['},
    {VK_OEM_5, '\\'},     {VK_OEM_6, ']'},    {VK_OEM_7, '\''},    {VK_OEM_102, '\\'},
};

} // namespace

std::string GetKeyDescription(uint16_t key) {
    // Virtual key codes of digits and upper-case letters equal their ASCII codes, so the cast
    // gives the character itself. Lower-case codes must stay out, since they overlap other keys:
    // 97 is "a" in ASCII but keypad 1 as a key code.
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
        return std::string(1, static_cast<char>(key)) + " key";
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD0 + 9)
        return "Numeric " + std::to_string(key - VK_NUMPAD0) + " key";
    // The offset from VK_F1 counts from 0, hence the + 1: VK_F1 + 11 gives "F12 key".
    if (key >= VK_F1 && key <= VK_F24) return "F" + std::to_string(key - VK_F1 + 1) + " key";
    for (const auto& named : NamedKeys)
        if (named.Key == key) return named.Name;
    for (const auto& layout : LayoutKeys)
        if (layout.Key == key) return std::string(1, layout.Char) + " key";
    // Reached when no rule and neither table knows the code; callers get an empty text, not an
    // error.
    return {};
}

namespace DUtils {

// The leading :: in the body is essential. Without it the name would resolve to this function,
// which would then call itself without end.
void Delay(int32_t milliseconds) {
    ::Delay(milliseconds);
}

std::string Get_app_path() {
    return win::ProgramDataDir() + "/";
}

} // namespace DUtils

// ---- Units and numbers ----------------------------------------------------------------------------

std::string FloatToStrU(double valueMm, TUnits units) {
    // For example, 25.4 mm gives "1.0000" in inches, and "25.400" from the metric line below.
    if (units == Inch) return vcl::FloatToStrF(valueMm / MmPerInch, vcl::ffFixed, 6, 4);
    return vcl::FloatToStrF(valueMm, vcl::ffFixed, 7, 3);
}

double StrToFloatU(std::string_view text, TUnits units) {
    // Conversion comes first, so a text that is no number throws before any scaling. "2" with Inch
    // gives 50.8.
    const double value = vcl::StrToFloat(text);
    return units == Inch ? value * MmPerInch : value;
}

std::string IntToStrU(int32_t valueMm, TUnits units) {
    // Dividing by a double keeps the fraction until Round sees it: 40 mm is 1.57 inches and gives
    // "2", where integer division would give 1.
    if (units == Inch) return vcl::IntToStr(vcl::Round(valueMm / MmPerInch));
    return vcl::IntToStr(valueMm);
}

std::string UnitsToStr(TUnits units) {
    return units == Inch ? "Inch" : "Metric";
}

double ValidateReal(double value) {
    // Tiny negative values and -0.0 become plain 0.0 as well, so they no longer carry a minus sign
    // into text. NaN fails both comparisons and is returned unchanged.
    return (value > -0.00001 && value < 0.00001) ? 0.0 : value;
}

std::string StrToValidNumber(std::string_view text) {
    std::string result;
    bool haveSeparator = false;
    bool haveDigit = false;
    for (char c : text) {
        if (IsAsciiDigit(c)) {
            result += c;
            haveDigit = true;
        } else if (c == '-') {
            result += c;
        } else if ((c == '.' || c == ',') && !haveSeparator) {
            result += '.';
            haveSeparator = true;
        }
    }
    // A text without a digit ("", "-", ".", "-.") is no number at all.
    return haveDigit ? result : "0";
}

std::string PrepStrToInt(std::string_view text) {
    std::string result;
    for (char c : text) {
        // Stops at the separator, so the fraction is cut off and not rounded: "12.7" gives "12". A
        // text such as ".5" gives an empty result, which callers must be ready for.
        if (c == '.' || c == ',') break;
        if (IsAsciiDigit(c) || c == '+' || c == '-') result += c;
    }
    return result;
}

namespace {

// The process's number format record. It starts from the user's locale as the C++ library reads it
// (without installing that locale anywhere) and is changed for this process only.
struct TNumberFormat {
    // Guards both fields below; the getter and the setter hold it for their whole read or change.
    std::mutex Lock;
    // Tells a separator that was loaded or set from the initial ".", so the locale is consulted at
    // most once.
    bool Loaded = false;
    char DecimalSeparator = '.';
};

TNumberFormat& ProcessNumberFormat() {
    // Built on first use, which the language makes thread-safe, so it is ready even for calls
    // during the start-up of other static objects.
    static TNumberFormat format;
    return format;
}

char UserLocaleDecimalSeparator() {
    try {
        // An empty locale name selects the user's environment, and constructing it throws if that
        // names no valid locale. The temporary locale lives until the end of this statement, long
        // enough for the facet to be read.
        return std::use_facet<std::numpunct<char>>(std::locale("")).decimal_point();
    } catch (const std::exception&) {
        return '.'; // no valid locale in the environment: the C locale's separator
    }
}

} // namespace

std::string GetDecimalSeperator() {
    auto& format = ProcessNumberFormat();
    std::lock_guard lock(format.Lock);
    if (!format.Loaded) {
        format.DecimalSeparator = UserLocaleDecimalSeparator();
        format.Loaded = true;
    }
    return std::string(1, format.DecimalSeparator);
}

void SetDecimalSeperator(std::string_view separator) {
    if (separator.empty()) return;
    auto& format = ProcessNumberFormat();
    std::lock_guard lock(format.Lock);
    format.DecimalSeparator = separator.front();
    // Marks the record as filled, so a later first query does not replace the chosen separator
    // with the locale's.
    format.Loaded = true;
}

// ---- Comparisons ----------------------------------------------------------------------------------

bool AnglesNearlyEqual(long double a, long double b) {
    return std::fabs(a - b) < 0.0001L;
}

// The comparison is strict, so a tolerance of 0 makes even identical values unequal. NaN on either
// side gives false.
bool NearlyEqualReals(double a, double b, double tolerance) {
    return std::fabs(a - b) < tolerance;
}

bool NearlyEqualSingles(float a, float b, float tolerance) {
    return std::fabs(a - b) < tolerance;
}

// ---- Text helpers ---------------------------------------------------------------------------------

bool FindToken(std::string_view token, std::string_view line) {
    // Copy counts from 1, so this takes everything after the letter: "G28" gives 28. It runs first
    // because its exception for an empty token protects the front() call below.
    const int32_t wanted = vcl::StrToInt(vcl::Copy(token, 2));
    const char letter = token.front(); // token is not empty: StrToInt("") has thrown
    size_t at = line.find(letter);
    // The lower-case letter is tried only if the line has no exact match at all, even if it stands
    // earlier in the line.
    if (at == std::string_view::npos) at = line.find(vcl::LowerCase(std::string_view(&letter, 1)).front());
    if (at == std::string_view::npos) return false;
    std::string number;
    for (size_t i = at + 1; i < line.size(); ++i) {
        const char c = line[i];
        if (!(IsAsciiDigit(c) || c == '+' || c == '-' || c == '.')) break;
        number += c;
    }
    // Both sides are compared as integers, so "G028" matches token "G28", while "G1" does not
    // match "G10" because the whole digit run is read. A letter with no number after it counts as
    // -1.
    const int32_t found = number.empty() ? -1 : vcl::StrToInt(number);
    return found == wanted;
}

void SeperateID_File(int32_t& number, std::string& fileName, std::string_view text) {
    size_t i = 0;
    if (text.find("SUBPROGRAM") != std::string_view::npos) {
        // Skips the keyword by moving to the first blank of the text. With no blank the position
        // goes to the end, leaving an empty file name and number 1.
        i = text.find(' ');
        if (i == std::string_view::npos) i = text.size();
    }
    auto skipBlanks = [&] {
        while (i < text.size() && text[i] == ' ')
            ++i;
    };
    skipBlanks();
    std::string digits;
    while (i < text.size() && IsAsciiDigit(text[i]))
        digits += text[i++];
    skipBlanks();
    // The copy is made before fileName is overwritten, and text is not read afterwards, so text
    // may be a view of fileName itself. "SUBPROGRAM 12 PART.FNC" leaves "PART.FNC" here.
    fileName = std::string(text.substr(i));
    int32_t value = 0;
    // A digit run too large for int32_t also gives 1, although its digits have already been
    // removed from the file name.
    number = (!digits.empty() && vcl::TryStrToInt(digits, value)) ? value : 1;
}

std::string SafeSerialNumber(std::string_view text) {
    // Besides "@", the characters between "0" and "z" that a file name may not hold on any system the
    // backups travel to.
    constexpr std::string_view notInFileNames = "@:<>?\\";
    std::string result(text);
    for (char& c : result)
        if (c < '0' || c > 'z' || notInFileNames.find(c) != std::string_view::npos) c = '_';
    return result;
}

bool IsDigit(char c) {
    return IsAsciiDigit(c);
}

bool XStartsWith(std::string_view prefix, std::string_view text, bool caseSensitive) {
    // Without this check a text shorter than the prefix would still be compared, at its own
    // length. An empty prefix matches every text.
    if (text.size() < prefix.size()) return false;
    if (caseSensitive) return text.substr(0, prefix.size()) == prefix;
    return vcl::LowerCase(text.substr(0, prefix.size())) == vcl::LowerCase(prefix);
}

int32_t XStrToInt(std::string_view text) {
    // Only blank text is forgiven here; anything else that is no integer still throws, unlike in
    // SafeStrToInt.
    if (vcl::Trim(text).empty()) return 0;
    return vcl::StrToInt(text);
}

int32_t SafeStrToInt(std::string_view text) {
    const std::string trimmed = vcl::Trim(text);
    int32_t value = 0;
    if (vcl::TryStrToInt(trimmed, value)) return value;
    // Falls back to the digits at the front, so "12mm" gives 12. If even those overflow int32_t,
    // the result is 0.
    const auto end = std::find_if_not(trimmed.begin(), trimmed.end(), IsAsciiDigit);
    const std::string digits(trimmed.begin(), end);
    return vcl::TryStrToInt(digits, value) ? value : 0;
}

int32_t ReadSLSectionValues(const vcl::TStringList& lines, std::string_view name, vcl::TStringList& section) {
    // Cleared before lines is read, so the two lists must be different objects. A section that is
    // not found therefore leaves the output empty.
    section.Clear();
    const std::string header = "[" + std::string(name) + "]";
    int32_t i = 0;
    while (i < lines.Count() && !vcl::SameText(vcl::Trim(lines[i]), header))
        ++i;
    // An empty list gives -1 here.
    if (i == lines.Count()) return lines.Count() - 1;
    for (++i; i < lines.Count(); ++i) {
        const std::string trimmed = vcl::Trim(lines[i]);
        if (!trimmed.empty() && trimmed.front() == '[') break;
        if (!trimmed.empty()) section.Add(lines[i]);
    }
    // At this point i is the next header or the count, so the line before it ends the section. For
    // "[A]", "x=1", "", "[B]" and name "A" the result is 2: the blank line belongs to the range
    // though it is not copied. A section with no lines returns its header's own index.
    return i - 1;
}

std::string StringToComma(std::string_view text) {
    std::string result;
    while (!text.empty()) {
        size_t brk = text.find('\r');
        if (brk == std::string_view::npos) brk = text.find('\n');
        const std::string_view line = text.substr(0, brk);
        // Quoting covers what CommaToString would otherwise drop or take as a separator: "a b", CR
        // LF, "c" becomes "a b" in quotes, then ,c.
        const bool quote = std::any_of(line.begin(), line.end(),
                                       [](char c) { return IsBlankOrControl(c) || c == '"' || c == ','; });
        result += quote ? vcl::AnsiQuotedStr(line, '"') : std::string(line);
        // Leaves before a comma is added when no break follows, so only a real final line break
        // produces a trailing comma.
        if (brk == std::string_view::npos) break;
        result += ',';
        // CR LF counts as one break and is removed as two characters; removing only the CR would
        // make the LF an extra empty item.
        const bool crlf = text[brk] == '\r' && brk + 1 < text.size() && text[brk + 1] == '\n';
        text.remove_prefix(brk + (crlf ? 2 : 1));
    }
    return result;
}

std::string CommaToString(std::string_view line) {
    // The text ends at a NUL, as it did for the character-pointer readers that wrote these lines.
    line = line.substr(0, line.find('\0'));
    std::string result;
    size_t i = 0;
    auto skipBlanks = [&] {
        while (i < line.size() && IsBlankOrControl(line[i]))
            ++i;
    };
    skipBlanks();
    while (i < line.size()) {
        if (line[i] == '"') {
            for (++i; i < line.size(); ++i) {
                // Inside quotes commas and blanks are ordinary text. A doubled quote gives one
                // quote character, and a single one ends the item; a missing closing quote lets
                // the item run to the end of the line.
                if (line[i] != '"') {
                    result += line[i];
                } else if (i + 1 < line.size() && line[i + 1] == '"') {
                    result += '"';
                    ++i;
                } else {
                    ++i;
                    break;
                }
            }
        } else {
            // The cast matters: where char is signed, a byte above 127 would be negative and stop
            // this loop, and as it is no blank or comma either, the outer loop would never
            // advance. Cutting the line at NUL earlier rules out the same standstill for that
            // byte.
            while (i < line.size() && static_cast<unsigned char>(line[i]) > 32 && line[i] != ',')
                result += line[i++];
        }
        skipBlanks();
        if (i < line.size() && line[i] == ',') {
            // Written for each comma outside quotes, so a trailing comma gives a final CR LF. Text
            // that went in with bare LF breaks comes back with CR LF.
            result += "\r\n";
            ++i;
            skipBlanks();
        }
    }
    return result;
}

// ---- System ---------------------------------------------------------------------------------------

namespace {

// The account of the process's real user; the login variables only when the account has no entry.
std::string LogonUserName() {
    // The entry's strings are stored in this buffer, so the name must be copied into the returned
    // string before the buffer is destroyed.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // A return of 0 alone does not mean success: a user without an entry also gives 0, with found
    // left null.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_name != nullptr && *found->pw_name != '\0')
        return found->pw_name;
    for (const char* variable : {"USER", "LOGNAME"})
        if (const char* value = std::getenv(variable); value != nullptr && *value != '\0') return value;
    return {};
}

} // namespace

std::string GetUser() {
    return LogonUserName().substr(0, 259);
}

namespace {

std::string OwnVersionText() {
    std::string text = std::string("Ver: ") + CV_VERSION_FOUR;
    // The blank after "a" is part of the text, so a build with both flags has two blanks before
    // *BETA*.
    if (CV_VERSION_SPECIAL_BUILD) text += "a ";
    if (CV_VERSION_PRERELEASE) text += " *BETA*";
    return text;
}

// The programs and the component library this suite builds, all carrying the project's version.
constexpr std::string_view SuitePrograms[] = {"cutvane6",  "flashgate", "linkgate",  "rigchooser", "serilink",
                                              "facetwork", "padloom",   "netroster", "libmorvisxm"};

bool IsSuiteProgram(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return false;
    // Compares the files themselves rather than their spelling, so a renamed running program or a
    // link to it is recognised. The error-code form yields false instead of throwing, and the name
    // test then decides.
    if (std::filesystem::equivalent(file, vcl::Application.ExeName(), ec)) return true;
    std::string stem = file.filename().string();
    stem = stem.substr(0, stem.find('.')); // "cutvane6.exe", "libmorvisxm.so.6"
    return std::any_of(std::begin(SuitePrograms), std::end(SuitePrograms),
                       [&](std::string_view name) { return win::SameName(stem, name); });
}

} // namespace

std::string GetVersionNumber() {
    return OwnVersionText();
}

std::string GetExeVersionNumber(std::string_view programFile) {
    const std::string real = win::ResolvePath(programFile);
    // The file is only identified, not searched for version data: a suite program gets the version
    // this code was built with.
    if (real.empty() || !IsSuiteProgram(real)) return {};
    return OwnVersionText();
}

int32_t GetOSVersion() {
    return 2;
}

TWorkArea WorkArea(int32_t left, int32_t top, int32_t width, int32_t height) {
    return TWorkArea{left, top, width, height};
}

void DelRegKey(std::string_view keyPath) {
    if (keyPath.empty()) return;
    if (keyPath.back() == '\\') keyPath.remove_suffix(1);
    // Checked again because a path of just one backslash is empty by now, and an empty key path
    // must not reach DeleteKey.
    if (keyPath.empty()) return;
    win::TRegistry registry; // the current user's root
    registry.DeleteKey(std::string(keyPath));
}
