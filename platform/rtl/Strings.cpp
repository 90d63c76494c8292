// 1-based string helpers.
#include "platform/rtl/Strings.h"

#include <algorithm>

namespace vcl {

namespace {

// Turns 1-based, length-limited string requests into 0-based operations on byte strings, and
// supplies the matching comparison, replacement, quoting and number formatting. Positions and
// counts are clamped or refused before they become unsigned, so bad ones give an empty, zero or
// unchanged result. The case-insensitive functions fold with the two ASCII helpers here, and
// searches that may ignore case go through FindText. Nothing is kept between calls, so there is no
// order of calls to respect.
char ToLowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}
char ToUpperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c;
}

// The unsigned cast matters: where char is signed, UTF-8 bytes from 0x80 up would be negative and
// be trimmed as blanks.
bool IsTrimmed(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

// Position (0-based) of the first match of pattern in s at or after from, npos when none.
size_t FindText(std::string_view s, std::string_view pattern, size_t from, bool ignoreCase) {
    if (!ignoreCase) return s.find(pattern, from);
    if (pattern.size() > s.size()) return std::string_view::npos;
    // The bound keeps s[i + k] inside s. An empty pattern matches at once, so ContainsText is true
    // for an empty sub-text.
    for (size_t i = from; i + pattern.size() <= s.size(); ++i) {
        size_t k = 0;
        while (k < pattern.size() && ToLowerAscii(s[i + k]) == ToLowerAscii(pattern[k]))
            ++k;
        if (k == pattern.size()) return i;
    }
    return std::string_view::npos;
}

} // namespace

std::string Copy(std::string_view s, int64_t index, int64_t count) {
    // Only the index is clamped, the count stays whole: Copy("hello", -2, 3) gives "hel".
    if (index < 1) index = 1;
    if (count <= 0 || index > static_cast<int64_t>(s.size())) return {};
    const auto start = static_cast<size_t>(index - 1);
    // The minimum is taken in 64 bits, so the default count of the largest int64_t cannot overflow
    // when added to a position.
    const auto n = std::min<uint64_t>(static_cast<uint64_t>(count), s.size() - start);
    return std::string(s.substr(start, n));
}

int Pos(std::string_view subStr, std::string_view s) {
    return PosEx(subStr, s, 1);
}

int PosEx(std::string_view subStr, std::string_view s, int offset) {
    // These tests come first because offset - 1 is then cast to unsigned. An empty s gives 0 too,
    // since even offset 1 lies past its end.
    if (subStr.empty() || offset < 1 || static_cast<size_t>(offset) > s.size()) return 0;
    // PosEx("a", "banana", 3) searches from 0-based 2, finds 3 and returns 4, a position in the
    // whole of s and not relative to offset.
    const size_t p = s.find(subStr, static_cast<size_t>(offset - 1));
    return p == std::string_view::npos ? 0 : static_cast<int>(p + 1);
}

int LastDelimiter(std::string_view delimiters, std::string_view s) {
    const size_t p = s.find_last_of(delimiters);
    return p == std::string_view::npos ? 0 : static_cast<int>(p + 1);
}

void Delete(std::string& s, int64_t index, int64_t count) {
    if (index < 1 || index > static_cast<int64_t>(s.size()) || count <= 0) return;
    const auto start = static_cast<size_t>(index - 1);
    // Delete on "abcdef" with index 5 and count 10 removes min(10, 2) bytes and leaves "abcd".
    s.erase(start, std::min<uint64_t>(static_cast<uint64_t>(count), s.size() - start));
}

void Insert(std::string_view source, std::string& s, int64_t index) {
    if (index < 1) index = 1;
    const auto at = std::min<uint64_t>(static_cast<uint64_t>(index - 1), s.size());
    s.insert(static_cast<size_t>(at), source);
}

std::string Trim(std::string_view s) {
    // The temporary string from TrimRight lives until the full expression ends, and TrimLeft
    // returns its own copy, so no view is left dangling.
    return TrimLeft(TrimRight(s));
}

std::string TrimLeft(std::string_view s) {
    size_t b = 0;
    while (b < s.size() && IsTrimmed(s[b]))
        ++b;
    return std::string(s.substr(b));
}

std::string TrimRight(std::string_view s) {
    size_t e = s.size();
    while (e > 0 && IsTrimmed(s[e - 1]))
        --e;
    return std::string(s.substr(0, e));
}

std::string UpperCase(std::string_view s) {
    std::string r(s);
    std::transform(r.begin(), r.end(), r.begin(), ToUpperAscii);
    return r;
}

std::string LowerCase(std::string_view s) {
    std::string r(s);
    std::transform(r.begin(), r.end(), r.begin(), ToLowerAscii);
    return r;
}

int CompareStr(std::string_view a, std::string_view b) {
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int CompareText(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Comparing as unsigned puts UTF-8 bytes after all ASCII. Folding to lower case also
        // decides that '_' (0x5F) sorts before every letter; folding to upper case would reverse
        // that and change the order of sorted lists.
        const auto ca = static_cast<unsigned char>(ToLowerAscii(a[i]));
        const auto cb = static_cast<unsigned char>(ToLowerAscii(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    // With an equal common part the shorter string comes first: "ab" before "ABC".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CompareText(a, b) == 0;
}

bool SameStr(std::string_view a, std::string_view b) {
    return a == b;
}

bool StartsText(std::string_view subText, std::string_view text) {
    return subText.size() <= text.size() && SameText(text.substr(0, subText.size()), subText);
}

bool EndsText(std::string_view subText, std::string_view text) {
    // The length test must run first, or the unsigned subtraction would wrap for a sub-text longer
    // than text.
    return subText.size() <= text.size() && SameText(text.substr(text.size() - subText.size()), subText);
}

bool ContainsText(std::string_view text, std::string_view subText) {
    return FindText(text, subText, 0, true) != std::string_view::npos;
}

std::string StringReplace(std::string_view s, std::string_view oldPattern, std::string_view newPattern,
                          TReplaceFlags flags) {
    // An empty pattern would match without moving from forward, and rfReplaceAll would then loop
    // for ever.
    if (oldPattern.empty()) return std::string(s);
    const bool ignoreCase = (flags & rfIgnoreCase) != 0;
    std::string result;
    size_t from = 0;
    for (;;) {
        const size_t p = FindText(s, oldPattern, from, ignoreCase);
        if (p == std::string_view::npos) break;
        result.append(s.substr(from, p - from));
        result.append(newPattern);
        // The search resumes after the match in s, so replacement text is never searched again and
        // matches do not overlap: "aaa" with "aa" replaced by "b" gives "ba".
        from = p + oldPattern.size();
        if ((flags & rfReplaceAll) == 0) break;
    }
    result.append(s.substr(from));
    return result;
}

std::string IntToStr(int64_t value) {
    return std::to_string(value);
}

std::string IntToHex(int64_t value, int digits) {
    static constexpr char hex[] = "0123456789ABCDEF";
    // Unsigned, so the shift below brings in zeros and the loop ends for negatives too; -1 gives
    // sixteen F digits.
    auto u = static_cast<uint64_t>(value);
    std::string r;
    // Digits come out lowest first and are reversed at the end. The body runs once even for 0,
    // which gives "0". Padding only adds: 255 with 4 digits is "00FF", with 1 digit still "FF".
    do {
        r.push_back(hex[u & 0xF]);
        u >>= 4;
    } while (u != 0);
    while (static_cast<int>(r.size()) < digits)
        r.push_back('0');
    std::reverse(r.begin(), r.end());
    return r;
}

std::string StringOfChar(char ch, int64_t count) {
    return count <= 0 ? std::string() : std::string(static_cast<size_t>(count), ch);
}

std::string QuotedStr(std::string_view s) {
    return AnsiQuotedStr(s, '\'');
}

std::string AnsiQuotedStr(std::string_view s, char quote) {
    std::string r(1, quote);
    for (char c : s) {
        r.push_back(c);
        if (c == quote) r.push_back(quote);
    }
    r.push_back(quote);
    return r;
}

std::string AnsiDequotedStr(std::string_view s, char quote) {
    if (s.empty() || s[0] != quote) return std::string(s);
    std::string r;
    size_t i = 1;
    while (i < s.size()) {
        if (s[i] == quote) {
            // A doubled quote stands for one quote and the text goes on; a single one ends it. So
            // 'it''s' gives it's.
            if (i + 1 < s.size() && s[i + 1] == quote) {
                r.push_back(quote);
                i += 2;
                continue;
            }
            return r; // closing quote: anything after it is dropped
        }
        r.push_back(s[i++]);
    }
    return std::string(s); // no closing quote: not a quoted text
}

} // namespace vcl
