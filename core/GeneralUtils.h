// Free routines nearly every part of the system calls: waits, unit-aware number text, tolerant
// comparisons, NC word and comma text helpers, serial numbers, key names, version and user name.
// Window helpers (monitor work area, toolbar layout, popup menus, key strokes) are in core/UiUtils.h.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/FileUtils.h"
#include "core/KeyCodes.h"
#include "core/data_types.h"
#include "platform/rtl/StringList.h"

// Units names for messages, indexed by TUnits.
inline constexpr std::array<const char*, 2> UnitsString = {"Metric", "Imperial"};

// ---- Waits and keys -------------------------------------------------------------------------------

// Waits the given milliseconds while the program's events run (timers, posted messages, input), with
// the hourglass cursor; it sleeps in the event loop, never spins. 0 or less processes the pending
// events once. Any handler of the program may run inside: callers must tolerate being re-entered.
void Delay(int32_t milliseconds);
// Delay without touching the cursor.
void DelayKeepCursor(int32_t milliseconds);
// Processes pending events once; true when Escape is down or was pressed since the last query.
bool CheckForEscape();
// Display name of a virtual key ("F1 key", "Numeric 5 key", "SPACEBAR"); other keys give the US-layout
// character + " key", or "" when the key types no character.
std::string GetKeyDescription(uint16_t key);

namespace DUtils {
// The same as ::Delay, for the few units that use only this small set.
void Delay(int32_t milliseconds);
// The folder beside the program (where its shipped data lies), with a trailing separator.
std::string Get_app_path();
} // namespace DUtils

// ---- Units and numbers ----------------------------------------------------------------------------

// The one conversion between internal millimetres and display text: metric "0.000" (7 significant
// digits, 3 decimals), inch value / 25.4 with 6 significant digits and 4 decimals; "." always.
std::string FloatToStrU(double valueMm, TUnits units);
// Display text to millimetres (x 25.4 for Inch). A text that is no number throws vcl::EConvertError.
double StrToFloatU(std::string_view text, TUnits units);
// Whole millimetres as text; for Inch the value / 25.4 rounded (halves to even).
std::string IntToStrU(int32_t valueMm, TUnits units);
// "Inch" or "Metric".
std::string UnitsToStr(TUnits units);
// 0 for values strictly between -0.00001 and 0.00001, else the value.
double ValidateReal(double value);

// A text every number conversion accepts: the digits and every "-" in order, the first "." or ","
// as ".", all else dropped; "0" when that leaves nothing or a lone "-". ("1,5mm" -> "1.5")
std::string StrToValidNumber(std::string_view text);
// The digits, "+" and "-" of the text before its first "." or ","; other characters dropped.
std::string PrepStrToInt(std::string_view text);

// The process's number format record: its decimal separator starts as the user's locale gives it and
// may be set for the process. It never changes a system-wide or C-library locale setting, and it does
// not change number text: files, NC text and displays always use "." (platform/rtl NumberText.h).
std::string GetDecimalSeperator();
// Sets the record's separator to the first character of the text; an empty text changes nothing.
void SetDecimalSeperator(std::string_view separator);

// ---- Comparisons (strict) -------------------------------------------------------------------------

bool AnglesNearlyEqual(long double a, long double b); // |a - b| < 0.0001
bool NearlyEqualReals(double a, double b, double tolerance);
bool NearlyEqualSingles(float a, float b, float tolerance);

// ---- Text helpers ---------------------------------------------------------------------------------

// True when the first occurrence of the token's letter ("G" of "G28"; else its lower case) in the
// line is followed by the token's value. Throws vcl::EConvertError when the token's number part, or
// the number found, is no integer.
bool FindToken(std::string_view token, std::string_view line);
// Splits a sub-program reference ("SUBPROGRAM 12 PART.FNC", "12 PART.FNC") into number (1 when none)
// and file name.
void SeperateID_File(int32_t& number, std::string& fileName, std::string_view text);
// A serial number as a file-name part: every character below "0", above "z", "@", and the characters
// file names may not hold (":", "<", ">", "?", "\") become "_".
std::string SafeSerialNumber(std::string_view text);
bool IsDigit(char c);
// True when text begins with prefix; without caseSensitive both are lower-cased first.
bool XStartsWith(std::string_view prefix, std::string_view text, bool caseSensitive);
// 0 for an empty or blank text, else the text as an integer (throws vcl::EConvertError).
int32_t XStrToInt(std::string_view text);
// The trimmed text as an integer; when that fails, its leading digits; 0 when there are none.
int32_t SafeStrToInt(std::string_view text);
// Copies the lines of INI-style section [name] of lines into section (untrimmed, blank lines left
// out); returns the index of the last line that belongs to it (Count - 1 when there is no such section).
int32_t ReadSLSectionValues(const vcl::TStringList& lines, std::string_view name, vcl::TStringList& section);
// Multi-line text as one comma-separated line: an item holding a blank, control character, '"' or ','
// is quoted with inner quotes doubled; a final line break gives a final ",".
std::string StringToComma(std::string_view text);
// The reverse: one item per line, lines joined by CR LF.
std::string CommaToString(std::string_view line);

// ---- System ---------------------------------------------------------------------------------------

// The name of the logged-on user (at most 259 bytes).
std::string GetUser();
// GetExeVersionNumber of the running program.
std::string GetVersionNumber();
// "Ver: 6.0.0.0" for a program of this suite ("a " and " *BETA*" appended for a special or
// pre-release build); "" for any other file, which carries no version of ours.
std::string GetExeVersionNumber(std::string_view programFile);
// The operating system family as the callers compare it: 2, the family with the full security model.
int32_t GetOSVersion();

// A screen rectangle in pixels: the part of a monitor that windows may use.
struct TWorkArea {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    bool operator==(const TWorkArea&) const = default;
};
TWorkArea WorkArea(int32_t left, int32_t top, int32_t width, int32_t height);

// Deletes a key of the per-user registry with all its sub-keys; one trailing "\" is ignored. Nothing
// happens for an empty path or a key that does not exist.
void DelRegKey(std::string_view keyPath);
