// 1-based string helpers with the run-time library's semantics; strings are UTF-8 bytes, case rules ASCII.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace vcl {

// Copy(S, Index, Count): Count bytes from the 1-based Index; Index < 1 counts as 1, past the end gives "".
std::string Copy(std::string_view s, int64_t index, int64_t count = std::numeric_limits<int64_t>::max());
// Pos(SubStr, S): 1-based position of the first SubStr in S, 0 when absent or SubStr is empty.
int Pos(std::string_view subStr, std::string_view s);
// PosEx(SubStr, S, Offset): as Pos, searching from the 1-based Offset; 0 when Offset < 1 or past the end.
int PosEx(std::string_view subStr, std::string_view s, int offset = 1);
// LastDelimiter(Delimiters, S): 1-based position of the last byte of S that is one of Delimiters, 0 if none.
int LastDelimiter(std::string_view delimiters, std::string_view s);
// Delete(S, Index, Count): removes Count bytes from the 1-based Index; nothing when Index is outside S.
void Delete(std::string& s, int64_t index, int64_t count);
// Insert(Source, S, Index): inserts Source before the 1-based Index (< 1 counts as 1, past the end appends).
void Insert(std::string_view source, std::string& s, int64_t index);

// Trim/TrimLeft/TrimRight: remove blanks and control characters (bytes <= ' ') at the ends.
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

// UpperCase/LowerCase: ASCII letters only; other bytes (UTF-8 sequences included) are kept.
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
// CompareStr: byte-wise; CompareText: ASCII case-insensitive. Negative, 0 or positive like strcmp.
int CompareStr(std::string_view a, std::string_view b);
int CompareText(std::string_view a, std::string_view b);
// SameText: equal without regard to ASCII case. SameStr: equal byte for byte.
bool SameText(std::string_view a, std::string_view b);
bool SameStr(std::string_view a, std::string_view b);
// StartsText/EndsText/ContainsText: ASCII case-insensitive tests of a sub-text (arguments in Delphi order).
bool StartsText(std::string_view subText, std::string_view text);
bool EndsText(std::string_view subText, std::string_view text);
bool ContainsText(std::string_view text, std::string_view subText);

// Flags of StringReplace; combine with |.
enum TReplaceFlag : unsigned { rfNone = 0, rfReplaceAll = 1, rfIgnoreCase = 2 };
using TReplaceFlags = unsigned;
// StringReplace(S, OldPattern, NewPattern, Flags): first (or every) occurrence replaced, scanning left to
// right.
std::string StringReplace(std::string_view s, std::string_view oldPattern, std::string_view newPattern,
                          TReplaceFlags flags = rfNone);

// IntToStr: decimal text, "-" for negatives.
std::string IntToStr(int64_t value);
// IntToHex(Value, Digits): upper-case hexadecimal, at least Digits digits; negatives as two's complement
// of 64 bits.
std::string IntToHex(int64_t value, int digits);
// StringOfChar(Ch, Count): Count copies of Ch ("" when Count <= 0).
std::string StringOfChar(char ch, int64_t count);
// QuotedStr(S): S in single quotes, inner quotes doubled. AnsiQuotedStr does the same with any quote.
std::string QuotedStr(std::string_view s);
std::string AnsiQuotedStr(std::string_view s, char quote);
// AnsiDequotedStr(S, Quote): the text between the quotes with doubled quotes undone; S itself when it
// does not start with Quote.
std::string AnsiDequotedStr(std::string_view s, char quote);

} // namespace vcl
