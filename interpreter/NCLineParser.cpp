#include "interpreter/NCLineParser.h"

#include "interpreter/MacroVars.h"
#include "platform/app/Dialogs.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/Strings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

const std::string kTokenNotRecognised = "Error in code, Token not recognised";
const std::string kValueInvalid = "Error in code, Value is invalid";
const std::string kToolInvalid = "Error in code, Tool Number Not Valid";
const std::string kTooManyGCodes = "Error too many G codes on one line";
const std::string kMacroInvalid = "Macro programming structure is invalid";

constexpr long double kDegToRad = 0.017453292519943295769L;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsLetter(char c) {
    return c >= 'A' && c <= 'Z';
}
constexpr char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The tokenizer's character classes. Blanks, ";", "%", control characters and every byte outside
// printable ASCII separate tokens; digits, "#" and "." continue a number, which may also start
// with a sign.
enum : uint8_t { kOther, kSeparator, kNumberStart, kNumberPart };
constexpr auto kCharClass = [] {
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) {
        if (c < 33 || c >= 127 || c == ';' || c == '%')
            t[static_cast<std::size_t>(c)] = kSeparator;
        else if ((c >= '0' && c <= '9') || c == '#' || c == '.')
            t[static_cast<std::size_t>(c)] = kNumberPart;
        else if (c == '-' || c == '+')
            t[static_cast<std::size_t>(c)] = kNumberStart;
    }
    return t;
}();

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

bool ContainsCopyright(std::string_view line) {
    static constexpr std::string_view word = "COPYRIGHT";
    if (line.size() < word.size()) return false;
    // The word is looked for only where its "P" (a letter few program lines hold) could stand.
    auto holdsAt = [&](const char* p) {
        const std::size_t at = static_cast<std::size_t>(p - line.data());
        if (at < 2 || at - 2 + word.size() > line.size()) return false;
        for (std::size_t k = 0; k < word.size(); ++k)
            if (Upper(line[at - 2 + k]) != word[k]) return false;
        return true;
    };
    for (const char letter : {'P', 'p'}) {
        const char* p = line.data() + 2;
        const char* const end = line.data() + line.size();
        while (p < end) {
            p = static_cast<const char*>(std::memchr(p, letter, static_cast<std::size_t>(end - p)));
            if (!p) break;
            if (holdsAt(p)) return true;
            ++p;
        }
    }
    return false;
}

// Digits and points only: the number part of a "#n" reference.
bool IsPlainNumber(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!IsDigit(c) && c != '.') return false;
    return true;
}

// A whole number, optionally signed; a decimal point is allowed when only zeros follow it
// ("1200.0", "3."), so a fraction is never folded into the digits.
bool ReadWholeNumber(std::string_view text, int32_t& value) {
    std::size_t p = 0;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
    int64_t acc = 0;
    std::size_t digits = 0;
    for (; p < text.size() && IsDigit(text[p]); ++p, ++digits) {
        acc = acc * 10 + (text[p] - '0');
        if (acc > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1) return false;
    }
    std::size_t zeros = 0;
    if (p < text.size() && text[p] == '.')
        for (++p; p < text.size() && text[p] == '0'; ++p)
            ++zeros;
    if (p != text.size() || (digits == 0 && zeros == 0)) return false;
    if (negative) acc = -acc;
    if (acc > std::numeric_limits<int32_t>::max() || acc < std::numeric_limits<int32_t>::min()) return false;
    value = static_cast<int32_t>(acc);
    return true;
}

// The word kind of every one-character token: its first position in the letter table.
constexpr auto kLetterKinds = [] {
    std::array<int8_t, 256> t{};
    for (std::size_t i = TableList.size(); i-- > 0;)
        t[static_cast<unsigned char>(TableList[i])] = static_cast<int8_t>(i);
    return t;
}();

// The powers of ten a short number's digits are divided by; every one is exact in a double.
constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11};

// A plain decimal of at most 11 characters ("-12.5", "3.", ".25"): its digits as one whole number
// divided by the power of ten of its decimals. Both are exact in a double, so the one division
// rounds as a full decimal reader would. False for any other text.
bool ReadShortDecimal(std::string_view text, double& value) {
    const std::size_t n = text.size();
    if (n == 0 || n > 11) return false;
    std::size_t p = 0;
    const bool negative = text[0] == '-';
    if (text[0] == '-' || text[0] == '+') ++p;
    uint64_t digits = 0;
    const std::size_t start = p;
    for (; p < n && IsDigit(text[p]); ++p)
        digits = digits * 10 + static_cast<uint64_t>(text[p] - '0');
    std::size_t count = p - start, decimals = 0;
    if (p < n && text[p] == '.') {
        const std::size_t fraction = ++p;
        for (; p < n && IsDigit(text[p]); ++p)
            digits = digits * 10 + static_cast<uint64_t>(text[p] - '0');
        decimals = p - fraction;
        count += decimals;
    }
    if (p != n || count == 0) return false;
    const double v = static_cast<double>(digits) / kPowersOfTen[decimals];
    value = negative ? -v : v;
    return true;
}

// The modal group of every G code the parser knows.
struct GCodeGroup {
    int32_t code;
    int group;
};
constexpr GCodeGroup kGCodeGroups[] = {
    {4, group00},  {28, group00}, {92, group00}, {107, group00}, {922, group00}, // non-modal
    {0, group01},  {1, group01},  {2, group01},  {3, group01},                   // motion
    {17, group02}, {18, group02}, {19, group02},                                 // plane
    {90, group03}, {91, group03},                                                // absolute, incremental
    {94, group05}, {95, group05},                                                // feed per minute, per rev
    {20, group06}, {21, group06},                                                // inch, metric
    {40, group07}, {41, group07}, {42, group07},                                 // cutter radius comp.
    {43, group08}, {44, group08}, {49, group08},                                 // tool length comp.
    {73, group09}, {74, group09}, {76, group09}, {80, group09},  {81, group09},  {82, group09},
    {83, group09}, {84, group09}, {85, group09}, {86, group09},  {87, group09},  {89, group09}, // cycles
    {98, group10}, {99, group10}, // return level
    {50, group11}, {51, group11}, // scaling
    {54, group14}, {55, group14}, {56, group14}, {57, group14},  {58, group14},  {59, group14}, // offsets
    {68, group16}, {69, group16},                                                               // rotation
    {15, group17}, {16, group17}, // polar co-ordinates
};

constexpr auto kGroupOfGCode = [] {
    std::array<int8_t, Max_G_code + 1> t{};
    t.fill(-1);
    for (const GCodeGroup& g : kGCodeGroups)
        t[static_cast<std::size_t>(g.code)] = static_cast<int8_t>(g.group);
    return t;
}();

// The group of a code 0..Max_G_code, -1 for a code the parser does not know.
int GroupOfGCode(int32_t code) {
    return (code >= 0 && code <= Max_G_code) ? kGroupOfGCode[static_cast<std::size_t>(code)] : -1;
}

// T0101 and T101 both select tool 1: of a plain three- or four-digit tool word only the tool digits
// count. A "#" reference or a value with a decimal point is read whole.
std::string_view ToolDigits(std::string_view value) {
    if (value.empty() || value[0] == '#' || value.find('.') != std::string_view::npos) return value;
    if (value.size() == 3) return value.substr(0, 1);
    if (value.size() == 4) return value.substr(0, 2);
    return value;
}

// The character classes of plain lines: a word letter is its word kind (xPrefix .. oPrefix), and
// every character a plain line cannot hold is kNotPlain.
enum : uint8_t {
    kNotPlain = 0,
    kPlainBlank = 64,
    kPlainDigit,
    kPlainPoint,
    kPlainSign,
    kPlainComment,
    kPlainSkip
};
static_assert(static_cast<int>(oPrefix) < static_cast<int>(kPlainBlank));
constexpr auto kPlainClass = [] {
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 127; ++c) {
        const auto i = static_cast<std::size_t>(c);
        if (c < 33 || c == ';' || c == '%')
            t[i] = kPlainBlank;
        else if (c >= '0' && c <= '9')
            t[i] = kPlainDigit;
        else if (c == '.')
            t[i] = kPlainPoint;
        else if (c == '+' || c == '-')
            t[i] = kPlainSign;
        else if (c == '(')
            t[i] = kPlainComment;
        else if (c == '/')
            t[i] = kPlainSkip;
        else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            const int kind = kLetterKinds[static_cast<unsigned char>(Upper(static_cast<char>(c)))];
            if (kind >= xPrefix && kind <= oPrefix && kind != MorvanePrefix)
                t[i] = static_cast<uint8_t>(kind);
        }
    }
    return t;
}();

// Powers of ten as whole numbers, for the fraction of a code word.
constexpr uint64_t kWholePowersOfTen[] = {
    1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000, 10000000000, 100000000000};

int32_t ClampToInt(long double v) {
    if (!(v >= std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(v);
}

} // namespace

// ---------------------------------------------------------------------------------------------------

void TTokenList::Add(std::string_view token) {
    Reserve(std::max<std::size_t>(token.size(), 1));
    std::copy(token.begin(), token.end(), text_.begin() + static_cast<std::ptrdiff_t>(used_));
    spans_[count_++] = {static_cast<uint32_t>(used_), static_cast<uint32_t>(token.size())};
    used_ += token.size();
}

// ---------------------------------------------------------------------------------------------------
// One macro line being executed. Every take counts (n), also a take from an empty list, which is a
// structure error; N is the number of tokens the line started with.
class CNCLineParser::MacroLine {
public:
    MacroLine(CNCLineParser& parser, TTokenList& tokens, TCNC_Groups& ops)
        : p_(parser), tokens_(tokens), ops_(ops), N_(tokens.Remaining()), start_(tokens.Taken()) {}

    // The tokens not yet taken, without "]" and "THEN", joined by separator: none for the text of
    // error reports; a blank for the rest of an IF line, so that it reads back as the same tokens
    // (joined without one, the "1" of an inner IF's "1]" and a following "#2" would become "1#2").
    static std::string JoinRemaining(const TTokenList& tokens, std::string_view separator) {
        return Join(tokens, tokens.Taken(), separator);
    }
    static std::string Join(const TTokenList& tokens, std::size_t from, std::string_view separator) {
        std::string s;
        for (std::size_t i = from; i < tokens.Count(); ++i) {
            const std::string_view t = tokens.Token(i);
            if (t == "]" || t == "THEN") continue;
            if (!s.empty()) s += separator;
            s += t;
        }
        return s;
    }

    bool Goto() {
        std::string tok;
        do {
            if (!Take(tok)) return true;
        } while (!StartsWith(tok, MacroCommands[MGoto]));
        for (;;) {
            if (!Take(tok)) return true;
            long double target;
            if (p_.ParseLongInt(tok, target)) {
                ops_.Values[pPrefix] = target;
                ops_.Changed[pPrefix] = true;
                ops_.Values[mCode] = fnc_SubReturn;
                ops_.Changed[mCode] = true;
                return true;
            }
        }
    }

    // #t = expression, evaluated strictly left to right. False when t is no number.
    bool Assign() {
        std::string tok;
        do {
            if (!Take(tok)) return true;
        } while (tok.find('#') == std::string::npos);
        long double target;
        if (!p_.ParseLongInt(std::string_view(tok).substr(tok.find('#') + 1), target)) return false;

        long double acc = 0;
        long double v = NotGivenReal;
        TMathModifier function = MMNone;
        bool found = false;
        while (!tokens_.Empty()) {
            Take(tok);
            if (p_.ParseDouble(tok, v)) {
                found = true;
                break;
            }
            FunctionOf(tok, function);
        }
        if (found) {
            // A result that is no finite number (division by zero, square root of a negative) abandons
            // the assignment: the variable keeps its value and the program goes on.
            if (!Apply(function, v, tok)) return true;
            TMathsOps op = Madd;
            do {
                if (n_ <= N_) {
                    if (v != NotGivenReal && !Combine(acc, op, v)) return true;
                    if (n_ == N_) ++n_;
                }
                if (n_ < N_) Take(tok);
                if (!p_.ParseDouble(tok, v)) TokenIsMaths(tok, op);
                if (tok.find('(') != std::string::npos) n_ = N_ + 1;
            } while (n_ <= N_);
        }
        if (p_.FMacroVars) p_.FMacroVars->SetRealVar(ClampToInt(target), acc);
        return true;
    }

    // IF [a cond b] rest: the rest runs as a line of its own when the condition holds.
    bool If() {
        std::string tok;
        do {
            if (!Take(tok)) return true;
        } while (tok.find('[') == std::string::npos);
        long double a, b;
        if (!Take(tok)) return true;
        p_.ParseDouble(tok, a);
        if (!Take(tok)) return true;
        TMacroConditions condition;
        if (!TokenIsCondition(tok, condition)) {
            p_.MacroError(ops_, "");
            return true;
        }
        if (!Take(tok)) return true;
        p_.ParseDouble(tok, b);
        if (!Holds(condition, a, b)) return true;
        // A line that would nest its IFs past the limit is refused before any inner line is built:
        // each one holds a copy of the rest of the line.
        if (p_.FNesting == 0 && 1 + NestedIfs() > MaxMacroNesting) {
            p_.MacroError(ops_, LineText());
            return true;
        }
        p_.ParseNested(tokens_, ops_);
        return true;
    }

private:
    // How many IF lines the rest of this one opens, one inside the other, were every condition to
    // hold: the rest of an IF line runs as a line of its own (without its "]" and "THEN" tokens),
    // and when that line is an IF, its own rest does after its condition. Counted on the tokens as
    // they stand, in one pass.
    std::size_t NestedIfs() const {
        std::size_t at = 0, levels = 0;
        auto next = [&](std::string_view& t) {
            while (at < tokens_.Remaining()) {
                t = tokens_[at++];
                if (t != "]" && t != "THEN") return true;
            }
            return false;
        };
        for (;;) {
            const std::size_t start = at;
            std::string_view head, t;
            if (!next(head)) return levels;
            // A line numbered N.. has its command third (as a line of more than two tokens).
            if (head.find('N') != std::string_view::npos) {
                std::string_view second, third;
                if (next(second) && next(third)) head = third;
            }
            if (!head.starts_with(MacroCommands[MIf])) return levels;
            ++levels;
            at = start;
            do {
                if (!next(t)) return levels;
            } while (t.find('[') == std::string_view::npos);
            for (int k = 0; k < 3; ++k)
                if (!next(t)) return levels;
        }
    }

    bool Take(std::string& tok) {
        ++n_;
        if (tokens_.Empty()) {
            p_.MacroError(ops_, LineText());
            return false;
        }
        tok = tokens_.Take();
        return true;
    }

    static void FunctionOf(std::string_view tok, TMathModifier& function) {
        for (int i = MMSin; i < MMNone; ++i)
            if (StartsWith(tok, MathModifiers[i])) {
                function = static_cast<TMathModifier>(i);
                return;
            }
    }

    bool Apply(TMathModifier function, long double& v, std::string& tok) {
        switch (function) {
        case MMSin:
            v = std::sin(v * kDegToRad);
            break;
        case MMCos:
            v = std::cos(v * kDegToRad);
            break;
        case MMTan:
            v = std::tan(v * kDegToRad);
            break;
        case MMATan: {
            long double b;
            do {
                if (!Take(tok)) return false;
            } while (!p_.ParseDouble(tok, b));
            v = std::atan2(b, v);
            break;
        }
        case MMSqrt:
            v = std::sqrt(v);
            break;
        case MMAbs:
            v = std::fabs(v);
            break;
        case MMRound: {
            const float single = static_cast<float>(v);
            if (!std::isfinite(single)) return false;
            v = static_cast<long double>(vcl::Round(single));
            break;
        }
        case MMNone:
            break;
        }
        return std::isfinite(v);
    }

    static bool Combine(long double& acc, TMathsOps op, long double v) {
        switch (op) {
        case Madd:
            acc += v;
            break;
        case Msubtract:
            acc -= v;
            break;
        case Mmultiply:
            acc *= v;
            break;
        case Mdivide:
            if (v == 0) return false;
            acc /= v;
            break;
        }
        return std::isfinite(acc);
    }

    static bool Holds(TMacroConditions c, long double a, long double b) {
        switch (c) {
        case Meq:
            return a == b;
        case Mne:
            return a != b;
        case Mgt:
            return a > b;
        case Mge:
            return a >= b;
        case Mlt:
            return a < b;
        case Mle:
            return a <= b;
        case MNoCon:
            return false;
        }
        return false;
    }

    CNCLineParser& p_;
    TTokenList& tokens_;
    TCNC_Groups& ops_;
    const std::size_t N_;
    std::size_t n_ = 0;
    const std::size_t start_; // the line's first token in tokens_

    // The line's text for error reports, made only for one.
    std::string LineText() const { return Join(tokens_, start_, ""); }
};

// ---------------------------------------------------------------------------------------------------

bool CNCLineParser::ParseLineContents(std::string_view Line, TCNC_Groups& ops) {
    return ParsePlainLine(Line, ops) || ParseWith(Line, ops, StringList, FLine);
}

bool CNCLineParser::ParseLineGeneral(std::string_view Line, TCNC_Groups& ops) {
    return ParseWith(Line, ops, StringList, FLine);
}

// One pass over the line: every word is read into a list first and the record changed only once
// the whole line has proved plain, so that any other line reaches the general path untouched.
bool CNCLineParser::ParsePlainLine(std::string_view Line, TCNC_Groups& ops) {
    struct Word {
        int kind;
        int32_t code; // of a whole-number word
        int group;    // the group a G, M, S or T word sets, -1 for H, N and O
        double value; // of a real word
    };
    std::array<Word, MaxPlainWords> words;
    std::size_t count = 0;
    uint64_t groupsOnLine = 0;
    int gWords = 0;
    bool skip = false, comment = false;

    const auto* p = reinterpret_cast<const unsigned char*>(Line.data());
    const auto* const end = p + Line.size();
    for (;;) {
        uint8_t c = 0;
        while (p < end && (c = kPlainClass[*p]) == kPlainBlank)
            ++p;
        if (p == end) break;
        if (c == kPlainSkip) {
            skip = true;
            ++p;
            continue;
        }
        if (c == kPlainComment) {
            // The rest of the line is a comment; a "#" in it fills in the system variables, and a
            // copyright line is a comment as a whole.
            if (std::memchr(p, '#', static_cast<std::size_t>(end - p)) || ContainsCopyright(Line))
                return false;
            comment = true;
            break;
        }
        if (c == kNotPlain || c >= kPlainBlank || count == MaxPlainWords) return false;
        Word& w = words[count++];
        w.kind = c;
        ++p;
        while (p < end && (c = kPlainClass[*p]) == kPlainBlank)
            ++p;
        // The value: [sign] digits [. digits], one token of at most 11 characters.
        const unsigned char* const start = p;
        bool negative = false;
        if (c == kPlainSign) negative = *p++ == '-';
        uint64_t digits = 0;
        const unsigned char* const first = p;
        for (; p < end && static_cast<unsigned>(*p - '0') < 10; ++p)
            digits = digits * 10 + static_cast<uint64_t>(*p - '0');
        const uint64_t whole = digits;
        std::size_t count_digits = static_cast<std::size_t>(p - first), decimals = 0;
        if (p < end && *p == '.') {
            const unsigned char* const fraction = ++p;
            for (; p < end && static_cast<unsigned>(*p - '0') < 10; ++p)
                digits = digits * 10 + static_cast<uint64_t>(*p - '0');
            decimals = static_cast<std::size_t>(p - fraction);
            count_digits += decimals;
        }
        // A second point or a "#" would continue the token.
        if (count_digits == 0 || p - start > 11 || (p < end && (*p == '.' || *p == '#'))) return false;
        if (w.kind <= cPrefix) {
            const double v = static_cast<double>(digits) / kPowersOfTen[decimals];
            w.value = negative ? -v : v;
            continue;
        }
        if (w.kind == tPrefix) {
            const std::string_view text(reinterpret_cast<const char*>(start),
                                        static_cast<std::size_t>(p - start));
            if (!ReadWholeNumber(ToolDigits(text), w.code) || w.code < 0 || w.code > Max_tools) return false;
            w.group = group_t;
            continue;
        }
        // A whole number: its fraction, if any, all zeros; "-0" is 0.
        if (digits != whole * kWholePowersOfTen[decimals] || (negative && whole != 0)) return false;
        const int32_t max = w.kind == gCode     ? Max_G_code
                            : w.kind == mCode   ? Max_M_code
                            : w.kind == sPrefix ? Max_Speed
                                                : std::numeric_limits<int32_t>::max() - 1;
        if (whole > static_cast<uint64_t>(max)) return false;
        w.code = static_cast<int32_t>(whole);
        w.group = w.kind == mCode ? group_m : w.kind == sPrefix ? group_s : -1;
        if (w.kind == gCode) {
            w.group = kGroupOfGCode[static_cast<std::size_t>(w.code)];
            // A code of no group, or a second code of a group, is for the general path to report.
            if (w.group < 0 || (groupsOnLine >> w.group & 1)) return false;
            groupsOnLine |= uint64_t{1} << w.group;
            ++gWords;
        }
    }

    clear_all_changed(ops);
    ops.Misc_Message.clear();
    ops.groups[group00] = 0;
    ops.groups[group_skip] = 0;
    G_code_count = gWords;
    FReportedGroups = false;
    FGroupsOnLine = std::bitset<64>(groupsOnLine);
    for (std::size_t i = 0; i < count; ++i) {
        const Word& w = words[i];
        const auto kind = static_cast<std::size_t>(w.kind);
        ops.Changed[kind] = true;
        if (w.kind <= cPrefix) {
            ops.Values[kind] = w.value;
            continue;
        }
        ops.Values[kind] = w.code;
        if (w.group >= 0) {
            ops.groups[static_cast<std::size_t>(w.group)] = w.code;
            ops.group_changed[static_cast<std::size_t>(w.group)] = true;
        }
    }
    if (skip) {
        ops.groups[group_skip] = 1;
        ops.group_changed[group_skip] = true;
        ops.Changed[SkipPrefix] = true;
    }
    if (comment) {
        ops.Values[gCode] = NotGivenWord;
        ops.Changed[commentPrefix] = true;
    }
    return true;
}

bool CNCLineParser::ParseWith(std::string_view Line, TCNC_Groups& ops, TTokenList& tokens,
                              std::string& line) {
    line.assign(Line);
    if (ContainsCopyright(line)) line.insert(0, "(");
    tokens.Clear();
    ParseLine(line, tokens);
    return RunLine(line, ops, tokens);
}

bool CNCLineParser::RunLine(std::string_view line, TCNC_Groups& ops, TTokenList& tokens) {
    if (FMacroVars && line.find('#') != std::string::npos) FMacroVars->FillInSystemVars(ops);

    clear_all_changed(ops);
    // A message belongs to the line that gives it: the blocks after it carry none.
    ops.Misc_Message.clear();

    if (!tokens.Empty()) {
        const std::size_t first =
            (tokens[0].find('N') != std::string::npos && tokens.Remaining() > 2) ? 2 : 0;
        TMacroTypes command;
        if (LineIsMacro(tokens[first], command) && ParseMacroLine(tokens, ops, command)) return true;
    }
    return ParseWords(line, ops, tokens);
}

bool CNCLineParser::ParseWords(std::string_view line, TCNC_Groups& ops, TTokenList& tokens) {
    ops.groups[group00] = 0;
    ops.groups[group_skip] = 0;
    G_code_count = 0;
    FGroupsOnLine.reset();
    FReportedGroups = false;

    bool result = true;
    while (!tokens.Empty()) {
        const std::string_view word = tokens.Take();
        const int kind =
            word.size() == 1 ? kLetterKinds[static_cast<unsigned char>(word[0])] : Match(word, TableList);
        ErrMsg = &kValueInvalid;

        bool missing = false;
        std::string_view value;
        auto takeValue = [&] {
            if (tokens.Empty()) {
                missing = true;
                value = word;
            } else {
                value = tokens.Take();
            }
        };

        bool ok = true;
        bool stop = false;
        switch (kind >= xPrefix && kind <= cPrefix ? xPrefix : kind) {
        case xPrefix: { // every real word, X to C
            takeValue();
            long double v;
            // A macro variable may grow past what a block can hold: as a word that is a bad value,
            // never a move to infinity.
            ok = ParseDouble(value, v) && std::isfinite(static_cast<double>(v));
            if (ok) ops.Values[kind] = v;
            break;
        }
        case gCode: {
            takeValue();
            int32_t code;
            ok = ReadCode(value, Max_G_code, ops.Values[gCode], code) && ApplyGcode(code, ops);
            break;
        }
        case mCode: {
            takeValue();
            int32_t code;
            ok = ReadCode(value, Max_M_code, ops.Values[mCode], code);
            if (ok) ApplyMcode(code, ops);
            break;
        }
        case MorvanePrefix: {
            takeValue();
            ok = ParseMorvanePrefix(value, ops);
            std::string text;
            if (ok && ops.groups[group_morvane] == subprogramdirective && ParseString(value, line, text)) {
                ops.Misc_Message = std::move(text);
                stop = true;
            }
            ops.Values[gCode] = NotGivenWord;
            break;
        }
        case hPrefix:
        case nprefix:
        case oPrefix:
            takeValue();
            ok = ParseLongInt(value, ops.Values[kind]);
            break;
        case sPrefix:
            takeValue();
            ok = updateSpeed_Group(value, ops);
            break;
        case tPrefix:
            takeValue();
            ok = updateTool_Group(ToolDigits(value), ops);
            break;
        case percentPrefix:
        case MorvaneClosePrefix:
            stop = true;
            break;
        case commentPrefix:
            ops.Values[gCode] = NotGivenWord;
            stop = true;
            break;
        case SkipPrefix:
            // The block-skip mark takes no value and leaves the line's result as it was.
            ops.groups[group_skip] = 1;
            ops.group_changed[group_skip] = true;
            ops.Changed[SkipPrefix] = true;
            continue;
        case plingPrefix:
        case questionPrefix: {
            ops.Values[gCode] = NotGivenWord;
            std::string text;
            stop = ParseMessage(word, line, text);
            ops.Misc_Message = std::move(text);
            break;
        }
        case CornerChamferPrefix: {
            takeValue();
            const std::string letter(value);
            if (!missing) takeValue();
            long double v;
            ok = ParseDouble(value, v);
            if (ok && letter == "C")
                ops.Chamfer = v;
            else if (ok && letter == "R")
                ops.CornerR = v;
            else
                ok = false;
            if (ok) ops.Values[CornerChamferPrefix] = v;
            break;
        }
        default: // errorPrefix, and the placeholders no token can reach
            Report(ops, "\"" + std::string(word) + "\" in line:" + vcl::IntToStr(ops.LineNumber),
                   kTokenNotRecognised);
            if (show_errors) vcl::ShowMessage(kTokenNotRecognised);
            return false;
        }

        if (missing)
            Report(ops, "\"" + std::string(line) + "\"",
                   "Value following " + std::string(word) + " could not be found");
        if (ok) {
            ops.Changed[kind] = true;
        } else {
            Report(ops, std::string(1, TableList[kind]) + std::string(value), *ErrMsg);
            if (show_errors) vcl::ShowMessage(kValueInvalid);
        }
        result = ok;
        if (stop) break;
    }
    return result;
}

void CNCLineParser::ParseLine(std::string_view line, TTokenList& List) {
    std::string replaced;
    if (line.find("\xC3\x98") != std::string_view::npos) { // "Ø" is a zero
        replaced = vcl::StringReplace(line, "\xC3\x98", "0", vcl::rfReplaceAll);
        line = replaced;
    }
    const std::size_t n = line.size();
    // Every token is at most as long as the text it comes from, and the comment mark adds one "1".
    List.Reserve(n + 1);
    char* const text = List.text_.data();
    std::size_t used = List.used_;
    std::size_t count = List.count_;
    std::size_t i = 0;
    while (i < n) {
        while (i < n && kCharClass[static_cast<unsigned char>(line[i])] == kSeparator)
            ++i;
        if (i >= n) break;
        const std::size_t start = used;
        char ch = line[i] == ':' ? 'O' : Upper(line[i]); // ":1234" is the program number O1234
        if (IsLetter(ch) || ch == ',') {
            std::size_t len = 0;
            while (IsLetter(ch) && len < 31) {
                text[used++] = ch;
                ++len;
                ++i;
                ch = i < n ? Upper(line[i]) : '\0';
            }
            if (ch == ',' && len < 31) {
                text[used++] = ',';
                ++i;
            }
        } else if (kCharClass[static_cast<unsigned char>(ch)] >= kNumberStart) {
            text[used++] = ch;
            ++i;
            const std::size_t end = std::min(n, i + 31);
            while (i < end && kCharClass[static_cast<unsigned char>(line[i])] == kNumberPart)
                text[used++] = line[i++];
        } else {
            text[used++] = ch;
            ++i;
        }
        List.spans_[count++] = {static_cast<uint32_t>(start), static_cast<uint32_t>(used - start)};
        if (used - start == 1 && text[start] == '(') { // the rest of the line is a comment
            text[used] = '1';
            List.spans_[count++] = {static_cast<uint32_t>(used), 1};
            ++used;
            break;
        }
    }
    List.used_ = used;
    List.count_ = count;
}

void CNCLineParser::clear_all_changed(TCNC_Groups& ops) {
    ops.Changed.fill(false);
    ops.group_changed.fill(false);
    ops.Chamfer = 0;
    ops.CornerR = 0;
}

// ---------------------------------------------------------------------------------------------------
// Word routines.

bool CNCLineParser::ReadCode(std::string_view token, int32_t Max, long double& word, int32_t& code) const {
    if (!token.empty() && token[0] == '#') {
        const bool ok = check_for_integer(token, code, Max);
        ParseLongInt(token, word);
        return ok;
    }
    // A plain number is read once for both.
    if (!ReadWholeNumber(token, code)) {
        code = -1;
        return false;
    }
    if (code >= 0 && code <= std::numeric_limits<int32_t>::max() - 1) word = code;
    return code >= 0 && code <= Max;
}

bool CNCLineParser::ParseGcode(std::string_view token, TCNC_Groups& ops) {
    int32_t code;
    return check_for_integer(token, code, Max_G_code) && ApplyGcode(code, ops);
}

bool CNCLineParser::ApplyGcode(int32_t code, TCNC_Groups& ops) {
    const int group = GroupOfGCode(code);
    if (group < 0) return false;
    ops.groups[group] = code;
    ops.group_changed[group] = true;
    ++G_code_count;
    // A line may give one code of every group (CAM safety lines give six or seven); a second code of
    // a group already given on the line is reported, once a line. The later code is kept.
    if (FGroupsOnLine.test(static_cast<size_t>(group)) && !FReportedGroups) {
        FReportedGroups = true;
        Report(ops, "", kTooManyGCodes);
        if (show_errors) vcl::ShowMessage(kTooManyGCodes);
    }
    FGroupsOnLine.set(static_cast<size_t>(group));
    return true;
}

bool CNCLineParser::ParseMcode(std::string_view token, TCNC_Groups& ops) {
    int32_t code;
    if (!check_for_integer(token, code, Max_M_code)) return false;
    ApplyMcode(code, ops);
    return true;
}

void CNCLineParser::ApplyMcode(int32_t code, TCNC_Groups& ops) {
    ops.groups[group_m] = code;
    ops.group_changed[group_m] = true;
}

bool CNCLineParser::ParseMorvanePrefix(std::string_view token, TCNC_Groups& ops) {
    for (int i = billetdefdirective; i < invaliddirective; ++i)
        if (token == directivenames[i]) {
            ops.groups[group_morvane] = i;
            ops.group_changed[group_morvane] = true;
            return true;
        }
    ops.groups[group_morvane] = invaliddirective;
    return false;
}

bool CNCLineParser::updateSpeed_Group(std::string_view token, TCNC_Groups& ops) {
    int32_t speed;
    if (!check_for_integer(token, speed, Max_Speed)) return false;
    ops.groups[group_s] = speed;
    ops.Values[sPrefix] = speed;
    ops.group_changed[group_s] = true;
    return true;
}

bool CNCLineParser::updateTool_Group(std::string_view token, TCNC_Groups& ops) {
    int32_t tool;
    if (!check_for_integer(token, tool, Max_tools)) {
        ErrMsg = &kToolInvalid;
        return false;
    }
    ops.groups[group_t] = tool;
    ops.Values[tPrefix] = tool;
    ops.group_changed[group_t] = true;
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Value readers.

bool CNCLineParser::IsMacroVariable(std::string_view number) const {
    int32_t index;
    return FMacroVars && FMacroVars->GetMacroIndex(number, index);
}

bool CNCLineParser::ReadNumber(std::string_view text, long double& value) const {
    double d;
    if (ReadShortDecimal(text, d)) {
        value = d;
        return true;
    }
    if (text.size() > 11 || !vcl::TryStrToFloat(text, d) || !std::isfinite(d)) return false;
    value = d;
    return true;
}

bool CNCLineParser::ParseDouble(std::string_view token, long double& value) const {
    value = NotGivenReal;
    const bool signedRef = !token.empty() && (token[0] == '+' || token[0] == '-');
    const std::size_t hash = signedRef ? 1 : 0;
    if (hash < token.size() && token[hash] == '#') {
        const std::string_view number = token.substr(hash + 1);
        if (IsPlainNumber(number)) {
            if (IsMacroVariable(number)) {
                const long double v = FMacroVars->GetRealVar(number);
                value = token[0] == '-' ? -v : v;
                return true;
            }
            // A reference to a number that is no variable reads as the number itself, its sign kept.
            if (!signedRef) return ReadNumber(number, value);
            std::string text(1, token[0]);
            text += number;
            return ReadNumber(text, value);
        }
    }
    return ReadNumber(token, value);
}

bool CNCLineParser::ParseLongInt(std::string_view token, long double& value) const {
    if (!token.empty() && token[0] == '#' && IsMacroVariable(token.substr(1))) {
        value = FMacroVars->GetIntVar(token.substr(1));
        return true;
    }
    int32_t v;
    if (!check_for_integer(token, v, std::numeric_limits<int32_t>::max() - 1)) return false;
    value = v;
    return true;
}

bool CNCLineParser::check_for_integer(std::string_view token, int32_t& value, int32_t Max) const {
    std::string_view text = token;
    bool fromVariable = false;
    if (!token.empty() && token[0] == '#') {
        text = token.substr(1);
        if (IsMacroVariable(text)) {
            value = FMacroVars->GetIntVar(text);
            fromVariable = true;
        }
    }
    if (!fromVariable && !ReadWholeNumber(text, value)) value = -1;
    return value >= 0 && value <= Max;
}

bool CNCLineParser::ParseString(std::string_view token, std::string_view WholeLine, std::string& astring) {
    astring.clear();
    if (token.empty()) return false;
    const std::size_t at = vcl::UpperCase(WholeLine).find(token);
    if (at == std::string::npos) return false;
    const std::size_t start = at + token.size() + 1; // the character right after the mark is skipped
    if (start < WholeLine.size()) astring.assign(WholeLine.substr(start));
    const std::size_t nul = astring.find('\0');
    if (nul != std::string::npos) astring.erase(nul, 1);
    return !astring.empty();
}

bool CNCLineParser::ParseMessage(std::string_view mark, std::string_view WholeLine, std::string& astring) {
    // The blank that separates the mark from its text is not part of the message; a text that
    // follows the mark directly keeps its first character ("?Check" shows "Check").
    const bool found = ParseString(mark, WholeLine, astring);
    const std::size_t at = vcl::UpperCase(WholeLine).find(mark);
    if (at == std::string::npos || at + mark.size() >= WholeLine.size()) return found;
    const char after = WholeLine[at + mark.size()];
    if (after == ' ' || after == '\t' || after == '\0') return found;
    astring.insert(astring.begin(), after);
    return true;
}

int CNCLineParser::Match(std::string_view token, std::string_view table) {
    if (token.empty()) return 0;
    if (token.size() == 1 && table.data() == TableList.data() && table.size() == TableList.size())
        return kLetterKinds[static_cast<unsigned char>(token[0])];
    const std::size_t at = table.find(token);
    return at == std::string_view::npos ? 0 : static_cast<int>(at);
}

// ---------------------------------------------------------------------------------------------------
// Macro lines.

bool CNCLineParser::LineIsMacro(std::string_view FirstToken, TMacroTypes& WhichCommand) {
    static constexpr auto commands = [] {
        std::array<std::string_view, MacroCommands.size()> c{};
        for (std::size_t i = 0; i < c.size(); ++i)
            c[i] = MacroCommands[i];
        return c;
    }();
    for (int i = MGoto; i <= MIf; ++i)
        if (FirstToken.starts_with(commands[static_cast<std::size_t>(i)])) {
            WhichCommand = static_cast<TMacroTypes>(i);
            return true;
        }
    return false;
}

bool CNCLineParser::TokenIsMaths(std::string_view Token, TMathsOps& WhichMath) {
    for (int i = Madd; i <= Mdivide; ++i)
        if (StartsWith(Token, MathOpStrings[i])) {
            WhichMath = static_cast<TMathsOps>(i);
            return true;
        }
    return false;
}

bool CNCLineParser::TokenIsCondition(std::string_view Token, TMacroConditions& WhichCondition) {
    for (int i = Meq; i < MNoCon; ++i)
        if (StartsWith(Token, ConditionStrings[i])) {
            WhichCondition = static_cast<TMacroConditions>(i);
            return true;
        }
    return false;
}

bool CNCLineParser::ParseMacroLine(TTokenList& TokenList, TCNC_Groups& ops, TMacroTypes WhichCommand) {
    MacroLine macro(*this, TokenList, ops);
    switch (WhichCommand) {
    case MGoto:
        return macro.Goto();
    case MVarDeclare:
        return macro.Assign();
    case MIf:
        return macro.If();
    }
    return false;
}

// The rest of the outermost IF line, without its "]" and "THEN" tokens, is made a line of its own
// once. The rest of an IF inside it is then a tail of that line, tokens and text alike: it runs on
// them as they stand, so no inner line copies the rest of the line again.
void CNCLineParser::ParseNested(TTokenList& rest, TCNC_Groups& ops) {
    if (FNesting >= MaxMacroNesting) {
        MacroError(ops, MacroLine::JoinRemaining(rest, " "));
        return;
    }
    ++FNesting;
    const std::string_view outer = FNestedText;
    if (FNesting == 1) {
        const std::string text = MacroLine::JoinRemaining(rest, " ");
        TTokenList tokens;
        std::string line;
        FNestedText = text;
        ParseWith(text, ops, tokens, line);
    } else {
        // The nested line's text was the tokens joined by blanks, from the first of them on.
        std::size_t offset = 0;
        for (std::size_t i = 0; i < rest.Taken(); ++i)
            offset += rest.Token(i).size() + 1;
        const std::string_view tail = offset < outer.size() ? outer.substr(offset) : std::string_view();
        // Should the text not read as its tokens (or hold a copyright, which makes it a comment),
        // the rest is made a line of its own as at the outermost IF.
        const bool asTokens = rest.Empty() ? tail.empty() : tail.starts_with(rest[0]);
        if (!asTokens || ContainsCopyright(tail)) {
            const std::string text = MacroLine::JoinRemaining(rest, " ");
            TTokenList tokens;
            std::string line;
            ParseWith(text, ops, tokens, line);
        } else {
            RunLine(tail, ops, rest);
        }
    }
    FNestedText = outer;
    --FNesting;
}

void CNCLineParser::MacroError(const TCNC_Groups& ops, const std::string& error_string) {
    Report(ops, error_string, kMacroInvalid);
    vcl::ShowMessage(kMacroInvalid); // macro structure errors are always shown
}

void CNCLineParser::Report(const TCNC_Groups& ops, const std::string& error_string,
                           const std::string& error_message) {
    if (FOnErrorEvent) FOnErrorEvent(this, ops.LineNumber, error_string, error_message);
}
