// Number text with "." always: float layouts, Format, picture formats and the string conversions.
#include "platform/rtl/NumberText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace vcl {

namespace {

// A real as decimal digits: value = 0.d1d2d3... x 10^exponent. digits holds no leading or trailing
// zeros; it is empty for zero (and then exponent is 0).
struct DecimalForm {
    // Stays false for zero and for values that round to zero, so no layout prints "-0".
    bool negative = false;
    std::string digits;
    // 123.45 is "12345" with exponent 3; 0.05 is "5" with exponent -1. When positive, it is the
    // number of integer digits.
    int exponent = 0;
    bool special = false; // infinity or NaN; text holds its name
    std::string text;
};

constexpr int kMaxDigits = 18;
constexpr int kNoLimit = std::numeric_limits<int>::max() / 2;

// Rounds the 18-digit decimal form of |value| half away from zero to at most maxSignificant digits
// and at most maxDecimals digits after the decimal point (kNoLimit for none). This is how the run-time
// library builds every layout: digits of the value first, then rounding on those digits.
DecimalForm ToDecimal(double value, int maxSignificant, int maxDecimals) {
    DecimalForm d;
    if (std::isnan(value)) {
        d.special = true;
        d.text = "NAN";
        return d;
    }
    d.negative = std::signbit(value);
    if (std::isinf(value)) {
        d.special = true;
        d.text = d.negative ? "-INF" : "INF";
        return d;
    }
    if (value == 0) {
        d.negative = false;
        return d;
    }
    // Scientific form with 17 decimals gives exactly 18 digits, one before the point: 1.5 becomes
    // "1.50000000000000000e+00". The sign is already in d.negative, so the absolute value is used.
    char buf[64];
    const auto res =
        std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, kMaxDigits - 1);
    const char* e = std::find(buf, res.ptr, 'e');
    // The digits are worked on in place; only the (usually short) result becomes a string.
    char digits[kMaxDigits + 1];
    int n = 0;
    for (const char* p = buf; p < e && n < kMaxDigits + 1; ++p)
        if (*p != '.') digits[n++] = *p;
    int exp10 = 0;
    // from_chars does not accept a leading "+", so it is stepped over; a "-" is left for it to
    // read.
    std::from_chars(e[1] == '+' ? e + 2 : e + 1, res.ptr, exp10);
    if (e[1] == '-') exp10 = -std::abs(exp10);
    // The text has one digit before the point, while DecimalForm has none, so the exponent is one
    // higher: 123.45 is 1.2345e+02, which gives 3.
    int exponent = exp10 + 1;

    int keep = std::min(maxSignificant, kMaxDigits);
    // Turns a limit on decimals into a count of digits: 123.456 with 2 decimals has exponent 3, so
    // 5 digits are kept and it becomes 123.46.
    if (maxDecimals != kNoLimit) keep = std::min(keep, exponent + maxDecimals);
    // Here even the first digit lies beyond the place next to the last one kept, so the value
    // rounds to zero: 0.004 with 1 decimal gives -2 + 1 = -1. A keep of exactly 0 goes on, as the
    // first digit still decides: 0.06 with 1 decimal becomes 0.1.
    if (keep < 0) {
        d.negative = false;
        return d;
    }
    if (keep < n) {
        // The first dropped digit alone decides, which rounds halves away from zero: 2.5 without
        // decimals becomes 3.
        const bool up = digits[keep] >= '5';
        n = keep;
        if (up) {
            // Carries the increment through trailing nines. For 9.996 with 2 decimals the kept 999
            // runs out on the left, so the digits become "1" and the exponent goes from 1 to 2,
            // which is 10. The same path serves keep 0, where there is no kept digit to raise.
            int i = keep - 1;
            while (i >= 0 && digits[i] == '9')
                digits[i--] = '0';
            if (i >= 0) {
                ++digits[i];
            } else { // every kept digit carried over: a 1 and zeros
                digits[0] = '1';
                n = 1;
                ++exponent;
            }
        }
    }
    // Removes trailing zeros, as DecimalForm promises; GeneralText relies on it to print no
    // needless decimals.
    while (n > 0 && digits[n - 1] == '0')
        --n;
    if (n == 0) {
        d.negative = false;
        return d;
    }
    d.digits.assign(digits, static_cast<size_t>(n));
    d.exponent = exponent;
    return d;
}

// The digit at 0-based position i of the form's digits, '0' beyond them.
char DigitAt(const DecimalForm& d, int i) {
    // Positions before the first digit also give '0'. The layouts use this for values below 0.1,
    // where the fraction starts at a negative position.
    return (i >= 0 && i < static_cast<int>(d.digits.size())) ? d.digits[static_cast<size_t>(i)] : '0';
}

std::string ExponentText(int exponent, int minDigits, bool plusSign) {
    std::string r;
    if (exponent < 0)
        r.push_back('-');
    else if (plusSign)
        r.push_back('+');
    std::string n = std::to_string(std::abs(exponent));
    // minDigits pads but never cuts: 5 with 3 digits and a plus sign gives "+005", -7 with 0
    // digits gives "-7".
    if (static_cast<int>(n.size()) < minDigits) r.append(static_cast<size_t>(minDigits) - n.size(), '0');
    return r + n;
}

// Inserts the thousands separator into a run of integer digits.
std::string GroupThousands(const std::string& intDigits) {
    std::string r;
    const size_t n = intDigits.size();
    for (size_t i = 0; i < n; ++i) {
        // Counts the digits still to come, so groups are formed from the right: 1234567 is split
        // before its second and fifth digit. The test on i keeps a separator from the front of
        // "123".
        if (i > 0 && (n - i) % 3 == 0) r.push_back(ThousandSeparator);
        r.push_back(intDigits[i]);
    }
    return r;
}

std::string GeneralText(const DecimalForm& d, int precision, int expDigits) {
    if (d.special) return d.text;
    if (d.digits.empty()) return "0";
    std::string r;
    if (d.negative) r.push_back('-');
    const int n = static_cast<int>(d.digits.size());
    // Switches to exponent form when the integer part needs more digits than precision, or when
    // more than three zeros would follow the point. With precision 15, 0.0001 (exponent -3) is
    // written out, while 0.00001 (exponent -4) becomes "1E-5".
    if (d.exponent > precision || d.exponent < -3) {
        r.push_back(d.digits[0]);
        if (n > 1) {
            r.push_back(DecimalSeparator);
            r.append(d.digits, 1);
        }
        r.push_back('E');
        return r + ExponentText(d.exponent - 1, expDigits, false);
    }
    if (d.exponent <= 0) {
        r += "0";
        r.push_back(DecimalSeparator);
        // The negated exponent is the number of zeros between the point and the first digit: 0.05
        // has exponent -1 and gets one.
        r.append(static_cast<size_t>(-d.exponent), '0');
        return r + d.digits;
    }
    // DigitAt supplies the zeros that were stripped from whole numbers: "12" with exponent 4 gives
    // "1200".
    for (int i = 0; i < d.exponent; ++i)
        r.push_back(DigitAt(d, i));
    if (n > d.exponent) {
        r.push_back(DecimalSeparator);
        r.append(d.digits, static_cast<size_t>(d.exponent));
    }
    return r;
}

std::string ExponentForm(double value, int precision, int expDigits) {
    const DecimalForm d = ToDecimal(value, precision, kNoLimit);
    if (d.special) return d.text;
    std::string r;
    if (d.negative) r.push_back('-');
    r.push_back(DigitAt(d, 0));
    if (precision > 1) {
        r.push_back(DecimalSeparator);
        // Unlike GeneralText, this form fills up to precision digits with zeros. 1234.5 with
        // precision 4 and 3 exponent digits gives "1.235E+003".
        for (int i = 1; i < precision; ++i)
            r.push_back(DigitAt(d, i));
    }
    r.push_back('E');
    // Zero has no digits and exponent 0, so the subtraction would print an exponent of -1 for it.
    return r + ExponentText(d.digits.empty() ? 0 : d.exponent - 1, expDigits, true);
}

std::string FixedForm(double value, int precision, int decimals, bool thousands) {
    const DecimalForm d = ToDecimal(value, precision, decimals);
    if (d.special) return d.text;
    // An integer part longer than precision could only be filled up with zeros that are not digits
    // of the value, so the general layout takes over: 123456 with precision 3 gives "1.23E5".
    if (d.exponent > precision) return GeneralText(ToDecimal(value, precision, kNoLimit), precision, 0);
    // Values below 1 have no integer digits of their own and show a single "0".
    std::string intDigits(1, '0');
    if (d.exponent > 0) {
        intDigits.clear();
        for (int i = 0; i < d.exponent; ++i)
            intDigits.push_back(DigitAt(d, i));
    }
    std::string r;
    if (d.negative) r.push_back('-');
    r += thousands ? GroupThousands(intDigits) : intDigits;
    if (decimals > 0) {
        r.push_back(DecimalSeparator);
        // The fraction starts at position d.exponent. For 0.05 that is -1, so the first decimal is
        // '0' from DigitAt and the second is the digit 5.
        for (int i = 0; i < decimals; ++i)
            r.push_back(DigitAt(d, d.exponent + i));
    }
    return r;
}

int Clamp(int v, int lo, int hi) {
    return std::max(lo, std::min(v, hi));
}

// ---- FormatFloat pictures ----

// One ";" section of a picture, split into its parts.
struct Picture {
    std::string text;   // the section as written
    int intPlaces = 0;  // "0" and "#" before the decimal point
    int intZeros = 0;   // places from the first "0" before the point on
    int fracPlaces = 0; // "0" and "#" after the point
    int fracZeros = 0;  // places after the point up to the last "0"
    bool thousands = false;
    bool scientific = false;
    // Number of "0" behind "E+" or "E-", used as the least number of exponent digits.
    int expZeros = 0;
};

// Splits a picture into sections, honouring quoted literals.
// At most three sections (positive, negative, zero), held without a heap block of their own.
struct Sections {
    std::array<std::string, 3> part;
    // Starts at 1, so the first section exists even for an empty format.
    size_t count = 1;
    size_t size() const { return count; }
    const std::string& operator[](size_t i) const { return part[i]; }
    std::string& back() { return part[count - 1]; }
    // Does not check for room; SplitSections stops before a fourth section would be opened.
    void emplace_back() { ++count; }
};

Sections SplitSections(std::string_view format) {
    Sections sections;
    char quote = 0;
    for (char c : format) {
        // Inside quotes a ";" is plain text. The quote characters stay in the section, as Analyse
        // and Render read them again.
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';') {
            // Whatever follows a third ";" is ignored.
            if (sections.size() == 3) break;
            sections.emplace_back();
            continue;
        }
        sections.back().push_back(c);
    }
    return sections;
}

// Counts the places in one pass. "#,##0.0#" gives 4 integer places with 1 forced zero, 2 fraction
// places with 1 forced zero, and thousands on.
Picture Analyse(const std::string& text) {
    Picture p;
    p.text = text;
    bool afterPoint = false;
    bool firstZeroSeen = false;
    char quote = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == quote) quote = 0;
            continue;
        }
        if (c == '"' || c == '\'') {
            // An "E" counts as an exponent only with a sign right behind it; otherwise it is
            // literal text.
            quote = c;
        } else if ((c == 'E' || c == 'e') && i + 1 < text.size() &&
                   (text[i + 1] == '+' || text[i + 1] == '-')) {
            p.scientific = true;
            size_t k = i + 2;
            while (k < text.size() && text[k] == '0')
                ++k;
            p.expZeros = static_cast<int>(k - (i + 2));
            break;
        } else if (c == '.') {
            afterPoint = true;
        } else if (c == ',') {
            if (!afterPoint) p.thousands = true;
        } else if (c == '0' || c == '#') {
            if (afterPoint) {
                ++p.fracPlaces;
                // Takes the current place number, so the last "0" wins and any "#" before it is
                // forced as well.
                if (c == '0') p.fracZeros = p.fracPlaces;
            } else {
                ++p.intPlaces;
                if (c == '0') firstZeroSeen = true;
                // Once a "0" has been seen, every later integer place counts as forced, a "#" too:
                // "0#" forces two digits.
                if (firstZeroSeen) ++p.intZeros;
            }
        }
    }
    return p;
}

bool HasDigitPlaces(const Picture& p) {
    return p.intPlaces + p.fracPlaces > 0;
}

// Lays out a non-negative decimal form on a picture.
std::string Render(const Picture& p, const DecimalForm& d) {
    // Digits before and after the point, and the exponent when scientific.
    std::string intDigits, fracDigits;
    int exponent = 0;
    if (p.scientific) {
        // The integer places take the first digits, and the exponent makes up for it. 12345 on
        // "0.00E+00" arrives as "123" with exponent 5, so the exponent shown is 4 and the text
        // "1.23E+04". Zero keeps exponent 0.
        if (!d.digits.empty()) exponent = d.exponent - p.intPlaces;
        for (int i = 0; i < p.intPlaces; ++i)
            intDigits.push_back(DigitAt(d, i));
        for (int i = 0; i < p.fracPlaces; ++i)
            fracDigits.push_back(DigitAt(d, p.intPlaces + i));
        const size_t first = intDigits.find_first_not_of('0');
        // Zeros in front are removed here so that the picture's forced places alone decide how
        // many are shown.
        intDigits = first == std::string::npos ? "" : intDigits.substr(first);
    } else {
        for (int i = 0; i < d.exponent; ++i)
            intDigits.push_back(DigitAt(d, i));
        for (int i = 0; i < p.fracPlaces; ++i)
            fracDigits.push_back(DigitAt(d, d.exponent + i));
    }
    // Fills up to the forced places: 7 on "000" becomes "007". On "#.0" nothing is forced, and 0.5
    // shows as ".5".
    if (static_cast<int>(intDigits.size()) < p.intZeros)
        intDigits.insert(0, static_cast<size_t>(p.intZeros) - intDigits.size(), '0');
    int fracKeep = p.fracPlaces;
    // Drops trailing zeros that stand on "#" places, back to the last "0" of the picture: 1.5 on
    // "0.0##" keeps one decimal.
    while (fracKeep > p.fracZeros && fracDigits[static_cast<size_t>(fracKeep - 1)] == '0')
        --fracKeep;
    fracDigits.resize(static_cast<size_t>(fracKeep));

    // Integer places are filled from the right; the first place also takes the surplus digits.
    std::string out;
    const int intCount = static_cast<int>(intDigits.size());
    int emitted = 0;
    // Brings the output up to a given number of integer digits. A target at or below emitted, even
    // a negative one, adds nothing. Separators depend on the digits still to come, not on where
    // the comma stands in the picture.
    const auto emitIntDigitsUpTo = [&](int upTo) {
        for (; emitted < upTo; ++emitted) {
            if (p.thousands && emitted > 0 && (intCount - emitted) % 3 == 0) out.push_back(ThousandSeparator);
            out.push_back(intDigits[static_cast<size_t>(emitted)]);
        }
    };
    int intPlaceSeen = 0, fracPlaceSeen = 0;
    bool afterPoint = false;
    char quote = 0;
    const std::string& t = p.text;
    for (size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                out.push_back(c);
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
        } else if (p.scientific && (c == 'E' || c == 'e') && i + 1 < t.size() &&
                   (t[i + 1] == '+' || t[i + 1] == '-')) {
            emitIntDigitsUpTo(intCount);
            out.push_back(c);
            out += ExponentText(exponent, p.expZeros, t[i + 1] == '+');
            // Steps over the sign and the zeros of the exponent; the loop's own increment steps
            // over the "E".
            i += 1 + static_cast<size_t>(p.expZeros);
        } else if (c == '0' || c == '#') {
            if (!afterPoint) {
                ++intPlaceSeen;
                // Leaves one digit for each integer place still to come, so literals fall between
                // the right digits. 12345 on "00-00" puts out "12" at the first place and "3" at
                // the second, which gives "123-45".
                emitIntDigitsUpTo(intCount - (p.intPlaces - intPlaceSeen));
            } else if (fracPlaceSeen < static_cast<int>(fracDigits.size())) {
                out.push_back(fracDigits[static_cast<size_t>(fracPlaceSeen++)]);
            }
        } else if (c == '.') {
            if (!afterPoint) {
                // Pictures such as ".00" have no integer place, so the integer digits come out
                // here: 12.5 gives "12.50".
                emitIntDigitsUpTo(intCount);
                afterPoint = true;
                // The point goes away when no decimals are left: 3 on "0.##" gives "3".
                if (!fracDigits.empty()) out.push_back(DecimalSeparator);
            }
        } else if (c != ',') { // a comma only asks for grouping, which is done on the digits
            out.push_back(c);
        }
    }
    emitIntDigitsUpTo(intCount);
    return out;
}

// ---- Format ----

[[noreturn]] void BadFormat(std::string_view fmt) {
    throw EConvertError("Format '" + std::string(fmt) + "' invalid or incompatible with argument");
}

std::string Pad(std::string s, int width, bool left) {
    // The size is cast to int because width is -1 when none was given; compared as unsigned, -1
    // would be a huge width. Text longer than width is left whole.
    if (width > static_cast<int>(s.size())) {
        const size_t n = static_cast<size_t>(width) - s.size();
        if (left)
            s.append(n, ' ');
        else
            s.insert(0, n, ' ');
    }
    return s;
}

std::string IntegerDigits(uint64_t u, int minDigits, int base) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string r;
    // The body runs at least once, so 0 gives "0". Digits come out lowest first and the padding is
    // added behind them, so the reversal puts both in order. A negative minDigits adds nothing.
    do {
        r.push_back(hex[u % static_cast<uint64_t>(base)]);
        u /= static_cast<uint64_t>(base);
    } while (u != 0);
    while (static_cast<int>(r.size()) < minDigits)
        r.push_back('0');
    std::reverse(r.begin(), r.end());
    return r;
}

// ---- parsing ----

std::string_view SkipBlanks(std::string_view s) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    return s;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool ParseUnsigned(std::string_view s, bool hex, uint64_t limit, uint64_t& out) {
    if (s.empty()) return false;
    uint64_t v = 0;
    const uint64_t base = hex ? 16 : 10;
    for (char c : s) {
        uint64_t digit;
        if (IsDigit(c))
            digit = static_cast<uint64_t>(c - '0');
        else if (hex && c >= 'a' && c <= 'f')
            digit = static_cast<uint64_t>(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F')
            digit = static_cast<uint64_t>(c - 'A' + 10);
        else
            return false;
        // Tests before multiplying, so v cannot pass limit or wrap around. With limit 2147483648,
        // v = 214748364 may still take the digit 8, but not 9.
        if (v > (limit - digit) / base) return false;
        v = v * base + digit;
    }
    out = v;
    return true;
}

// Integer text of at most `bits` bits (32 or 64).
bool ParseInteger(std::string_view s, int bits, int64_t& value) {
    // Only leading blanks are skipped; a trailing one makes ParseUnsigned fail.
    s = SkipBlanks(s);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    bool hex = false;
    if (!s.empty() && (s.front() == '$' || s.front() == 'x' || s.front() == 'X')) {
        hex = true;
        s.remove_prefix(1);
    } else if (s.size() > 1 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        hex = true;
        s.remove_prefix(2);
    }
    // One more than the largest positive value, so that the smallest negative number can be read;
    // for a number without "-" it is turned down further below.
    const uint64_t maxMagnitude = bits == 32 ? 0x80000000ull : 0x8000000000000000ull;
    // Hexadecimal text may use all bits of the type, decimal text only the signed range.
    const uint64_t limit = hex ? (bits == 32 ? 0xFFFFFFFFull : ~0ull) : maxMagnitude;
    uint64_t u = 0;
    if (!ParseUnsigned(s, hex, limit, u)) return false;
    if (hex && u >= maxMagnitude) { // the upper half reads as two's complement
        // With 32 bits "$FFFFFFFF" gives -1. The cast through int32_t extends the sign into the
        // 64-bit value.
        const int64_t wrapped = bits == 32
                                    ? static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(u)))
                                    : static_cast<int64_t>(u);
        value = negative ? -wrapped : wrapped;
        // With a sign in front the result can leave the range: "-$80000000" would be 2147483648.
        if (bits == 32 && (value < INT32_MIN || value > INT32_MAX)) return false;
        return !(negative && wrapped == INT64_MIN);
    }
    if (!negative && u == maxMagnitude) return false;
    // The negation is done unsigned, so the magnitude of the smallest 64-bit number causes no
    // signed overflow.
    value = negative ? static_cast<int64_t>(0 - u) : static_cast<int64_t>(u);
    return true;
}

} // namespace

std::string FloatToStr(double value) {
    // 15 digits hide the noise of binary fractions: the sum of 0.1 and 0.2 prints as "0.3".
    return FloatToStrF(value, ffGeneral, 15, 0);
}

std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits) {
    // The layouts need at least one digit, and ToDecimal has no more than kMaxDigits to give.
    precision = Clamp(precision, 1, kMaxDigits);
    switch (format) {
    case ffGeneral:
        return GeneralText(ToDecimal(value, precision, kNoLimit), precision, Clamp(digits, 0, 4));
    case ffExponent:
        return ExponentForm(value, precision, Clamp(digits, 0, 4));
    case ffFixed:
        return FixedForm(value, precision, Clamp(digits, 0, kMaxDigits), false);
    case ffNumber:
        return FixedForm(value, precision, Clamp(digits, 0, kMaxDigits), true);
    }
    return FloatToStr(value);
}

std::string FormatFloat(std::string_view format, double value) {
    if (std::isnan(value) || std::isinf(value)) return FloatToStr(value);
    const Sections sections = SplitSections(format);
    // A missing or empty section falls back to the first one, so "0.0;;none" shows negative
    // numbers on "0.0".
    const auto sectionAt = [&](size_t i) -> const std::string& {
        return (i < sections.size() && !sections[i].empty()) ? sections[i] : sections[0];
    };
    if (sections[0].empty() && sections.size() == 1) return FloatToStr(value);

    const bool negative = value < 0;
    size_t which = negative ? 1 : 0;
    Picture pic = Analyse(sectionAt(which));
    auto formOf = [&](const Picture& p) {
        // An exponent picture limits significant digits, with one digit as the least, while a
        // plain picture limits decimals.
        if (p.scientific) return ToDecimal(value, std::max(1, p.intPlaces + p.fracPlaces), kNoLimit);
        return ToDecimal(value, kMaxDigits, p.fracPlaces);
    };
    DecimalForm d = formOf(pic);
    // Decided after rounding: -0.001 on "0.00;(0.00)" starts on the second section, rounds to zero
    // and ends as "0.00". The form is built again because the new section can have other places.
    if (d.digits.empty()) { // zero, or rounds to zero: the zero section
        which = 2;
        pic = Analyse(sectionAt(which));
        d = formOf(pic);
    } else if (!pic.scientific && d.exponent > kMaxDigits) {
        return FloatToStr(value);
    }
    // A section of pure text gets an empty form. With the real one, Render would put out the
    // integer digits behind the text: 5 on "yes;no" must give "yes", not "yes5".
    if (!HasDigitPlaces(pic)) return Render(pic, DecimalForm{});
    std::string text = Render(pic, d);
    // Only the positive section gets a "-" of its own; explicit sections carry their own signs.
    const bool ownSection = which < sections.size() && !sections[which].empty() && which != 0;
    // -1.5 gives "-1.5" on "0.0" but "(1.5)" on "0.0;(0.0)". The sign goes before any literal text
    // of the picture.
    if (!negative || d.digits.empty() || ownSection) return text;
    std::string withSign(1, '-');
    withSign += text;
    return withSign;
}

std::string Format(std::string_view fmt, const std::vector<TVarRec>& args) {
    std::string out;
    // The next argument to use. An explicit index moves it, and later specifiers go on from there:
    // "%1:s %s" takes arguments 1 and 2, counted from 0.
    size_t argIndex = 0;
    size_t i = 0;
    const auto nextArg = [&]() -> const TVarRec& {
        if (argIndex >= args.size()) BadFormat(fmt);
        return args[argIndex++];
    };
    // Reads a number or "*" (taking an integer argument); -1 when there is none.
    const auto readNumber = [&]() -> int {
        if (i < fmt.size() && fmt[i] == '*') {
            ++i;
            const TVarRec& a = nextArg();
            if (!a.IsInteger()) BadFormat(fmt);
            return static_cast<int>(a.AsInteger());
        }
        if (i >= fmt.size() || !IsDigit(fmt[i])) return -1;
        int n = 0;
        while (i < fmt.size() && IsDigit(fmt[i])) {
            // The cap keeps n * 10 within int and limits how much padding a format can ask for.
            n = std::min(n * 10 + (fmt[i] - '0'), 1 << 20);
            ++i;
        }
        return n;
    };
    while (i < fmt.size()) {
        const char c = fmt[i++];
        if (c != '%') {
            out.push_back(c);
            continue;
        }
        if (i < fmt.size() && fmt[i] == '%') {
            out.push_back('%');
            ++i;
            continue;
        }
        // This number is an index if ":" follows and the width otherwise, which shows only after
        // it has been read.
        int first = readNumber();
        if (i < fmt.size() && fmt[i] == ':') { // argument index
            ++i;
            if (first < 0) first = 0;
            argIndex = static_cast<size_t>(first);
            first = -1;
        }
        bool left = false;
        // A "-" is accepted only before the width, so it is not looked for once a width has been
        // read.
        if (first < 0 && i < fmt.size() && fmt[i] == '-') {
            left = true;
            ++i;
        }
        int width = first >= 0 ? first : readNumber();
        int prec = -1;
        if (i < fmt.size() && fmt[i] == '.') {
            ++i;
            prec = readNumber();
            // A "." without a number means precision 0.
            if (prec < 0) prec = 0;
        }
        if (i >= fmt.size()) BadFormat(fmt);
        // Setting this bit turns an upper-case ASCII letter into lower case, so "%D" works like
        // "%d".
        const char type = static_cast<char>(fmt[i++] | 0x20);
        const TVarRec& a = nextArg();
        std::string s;
        switch (type) {
        case 'd':
        case 'u':
        case 'x': {
            if (!a.IsInteger()) BadFormat(fmt);
            int64_t v = a.AsInteger();
            // A negative number shows as its unsigned 32-bit pattern: -1 gives 4294967295.
            if (type == 'u') v = static_cast<int64_t>(static_cast<uint32_t>(v));
            if (type == 'x') {
                // Values that fit in 32 bits, signed or unsigned, are printed from their 32-bit
                // pattern, so -1 gives "FFFFFFFF" and not sixteen digits; larger ones use all 64
                // bits.
                const uint64_t u =
                    (v >= INT32_MIN && v <= UINT32_MAX) ? static_cast<uint32_t>(v) : static_cast<uint64_t>(v);
                s = IntegerDigits(u, prec, 16);
            } else {
                // Negating as unsigned also gives the right magnitude for the smallest 64-bit
                // number, which has no positive counterpart.
                const uint64_t mag = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
                s.clear();
                if (v < 0) s.push_back('-');
                // Precision is the least number of digits, without the sign: "%.3d" turns -5 into
                // "-005".
                s += IntegerDigits(mag, prec, 10);
            }
            break;
        }
        case 'e':
        case 'f':
        case 'g':
        case 'n': {
            if (a.IsString()) BadFormat(fmt);
            // Integers are accepted for the real layouts as well: "%f" with 3 gives "3.00".
            const double v = a.IsFloat() ? a.AsFloat() : static_cast<double>(a.AsInteger());
            if (type == 'e')
                s = ExponentForm(v, prec < 0 ? 15 : Clamp(prec, 1, kMaxDigits), 3);
            else if (type == 'g')
                s = FloatToStrF(v, ffGeneral, prec < 0 ? 15 : prec, 3);
            else
                s = FixedForm(v, kMaxDigits, prec < 0 ? 2 : Clamp(prec, 0, kMaxDigits), type == 'n');
            break;
        }
        case 's':
            if (!a.IsString()) BadFormat(fmt);
            s = a.AsString();
            // For strings, precision is the greatest length, counted in bytes.
            if (prec >= 0 && static_cast<size_t>(prec) < s.size()) s.resize(static_cast<size_t>(prec));
            break;
        default:
            BadFormat(fmt);
        }
        out += Pad(std::move(s), width, left);
    }
    return out;
}

bool TryStrToFloat(std::string_view s, double& value) {
    s = SkipBlanks(s);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    // Check the shape first: from_chars alone would take "1e", "inf" or hexadecimal. A text of this
    // shape is read by from_chars as it stands, but for a leading "+", which it does not take.
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t digits = 0;
    for (; i < s.size() && IsDigit(s[i]); ++i)
        ++digits;
    if (i < s.size() && s[i] == DecimalSeparator)
        for (++i; i < s.size() && IsDigit(s[i]); ++i)
            ++digits;
    // Digits on either side of the point are enough: ".5" and "5." pass, "." and "+" do not.
    if (digits == 0) return false;
    bool negativeExponent = false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) negativeExponent = s[i++] == '-';
        const size_t start = i;
        while (i < s.size() && IsDigit(s[i]))
            ++i;
        if (i == start) return false;
    }
    if (i != s.size()) return false;
    static_assert(DecimalSeparator == '.', "from_chars reads a point");
    // s[0] exists here, because at least one digit was found.
    const std::string_view text = s[0] == '+' ? s.substr(1) : s;
    double v = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    if (res.ec == std::errc::result_out_of_range) {
        // from_chars reports the same error for too large and too small. With a negative exponent
        // the result is taken as zero with the sign kept, so "1e-400" reads as 0 while "1e400"
        // fails.
        if (!negativeExponent) return false; // too large
        v = text[0] == '-' ? -0.0 : 0.0;
    } else if (res.ec != std::errc() || res.ptr != text.data() + text.size()) {
        return false;
    }
    // value is set only on success; on failure the caller's variable keeps what it had.
    value = v;
    return true;
}

double StrToFloat(std::string_view s) {
    double v = 0;
    if (!TryStrToFloat(s, v))
        throw EConvertError("'" + std::string(s) + "' is not a valid floating point value");
    return v;
}

double StrToFloatDef(std::string_view s, double def) {
    double v = 0;
    return TryStrToFloat(s, v) ? v : def;
}

bool TryStrToInt(std::string_view s, int32_t& value) {
    int64_t v = 0;
    if (!ParseInteger(s, 32, v)) return false;
    // The cast loses nothing, as ParseInteger has already checked the 32-bit range.
    value = static_cast<int32_t>(v);
    return true;
}

int32_t StrToInt(std::string_view s) {
    int32_t v = 0;
    if (!TryStrToInt(s, v)) throw EConvertError("'" + std::string(s) + "' is not a valid integer value");
    return v;
}

int32_t StrToIntDef(std::string_view s, int32_t def) {
    int32_t v = 0;
    return TryStrToInt(s, v) ? v : def;
}

bool TryStrToInt64(std::string_view s, int64_t& value) {
    return ParseInteger(s, 64, value);
}

int64_t StrToInt64(std::string_view s) {
    int64_t v = 0;
    if (!TryStrToInt64(s, v)) throw EConvertError("'" + std::string(s) + "' is not a valid integer value");
    return v;
}

int64_t StrToInt64Def(std::string_view s, int64_t def) {
    int64_t v = 0;
    return TryStrToInt64(s, v) ? v : def;
}

namespace {
int64_t Saturate(double v) {
    if (std::isnan(v)) return 0;
    // As a double this constant is 2 to the power 63, the first value that no longer fits. Casting
    // a double outside the range is undefined, so both ends and NaN are handled before the cast.
    if (v >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
    if (v <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}
} // namespace

int64_t Round(double value) {
    // Independent of the floating-point rounding mode: floor, then decide the half by parity.
    double f = std::floor(value);
    // Halves go to the even neighbour: 2.5 has floor 2, which is even and stays; 3.5 has floor 3
    // and becomes 4; -2.5 has floor -3 and becomes -2.
    const double diff = value - f;
    if (diff > 0.5)
        f += 1;
    else if (diff == 0.5 && std::fmod(f, 2.0) != 0)
        f += 1;
    return Saturate(f);
}

int64_t Trunc(double value) {
    // Cuts toward zero, so -2.7 gives -2, where floor would give -3.
    return Saturate(std::trunc(value));
}

double Int(double value) {
    return std::trunc(value);
}

double Frac(double value) {
    // The fraction keeps the sign of the value: -2.75 gives -0.75, so Int and Frac add up to the
    // value again.
    return value - std::trunc(value);
}

} // namespace vcl
