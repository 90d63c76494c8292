/*
 * Measures, reads and rewrites lines of program text held as UTF-8 bytes. NumberCharAt is the base
 * of the scanning: it returns a byte length, and GetNumberSize, AddLinePadding and NumberLines
 * move their index on by that amount. The functions keep no state between calls, and a rewrite
 * returns a new string and leaves its input alone. CodeHelpTopic stands apart, as it leaves the
 * reading of the line to the parser and turns the first codes found into a topic number.
 */
#include "editors/EditorOps.h"

#include "core/data_types.h"
#include "interpreter/NCLineParser.h"
#include "platform/rtl/NumberText.h"

#include <cmath>

int32_t NumberCharAt(const std::string& Text, size_t Pos) {
    if (Pos >= Text.size()) return 0;
    const char c = Text[Pos];
    if (c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9')) return 1;
    // compare stops at the end of the text, so a first byte of the pair standing last in the line
    // is simply unequal and gives 0.
    if (Text.compare(Pos, 2, SlashedZero) == 0) return 2;
    return 0;
}

int32_t GetNumberSize(const std::string& Text, size_t Pos, const std::string& Padding) {
    size_t end = Pos + 1;
    // With " " as padding, "X 10.5" at 0 goes to 2 here and to 6 in the loop, so the size is 6.
    // The padding counts even when no number follows: "X Y" gives 2.
    if (Padding.size() == 1 && end < Text.size() && Text[end] == Padding[0]) ++end;
    while (const int32_t n = NumberCharAt(Text, end))
        end += static_cast<size_t>(n);
    return static_cast<int32_t>(end - Pos);
}

bool ReadTokenValue(const std::string& Digits, double& Value) {
    // NumberCharAt lets the slashed zero into an occurrence, but such an occurrence has no value.
    if (Digits.find(SlashedZero) != std::string::npos) return false;
    return vcl::TryStrToFloat(Digits, Value);
}

std::string WriteTokenValue(double Value) {
    return vcl::FloatToStr(Value);
}

int32_t CharCount(const std::string& Text, size_t Bytes) {
    int32_t count = 0;
    for (size_t i = 0; i < Bytes && i < Text.size(); ++i) {
        const auto c = static_cast<unsigned char>(Text[i]);
        // Continuation bytes (10xxxxxx) add nothing, so a character counts at its lead byte.
        // Four-byte characters start at 0xF0 and need a surrogate pair, hence 2.
        if ((c & 0xC0) != 0x80) count += c >= 0xF0 ? 2 : 1;
    }
    return count;
}

std::string ChangeLineCase(const std::string& Line, bool Upper) {
    std::string result = Line;
    for (char& c : result) {
        // The bytes of a multi-byte character are all 0x80 or above and never fall in these
        // ranges, so the slashed zero survives.
        if (Upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (!Upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

bool IsCommentLine(const std::string& Line) {
    return !Line.empty() && (Line[0] == '(' || Line[0] == '[');
}

std::string AddLinePadding(const std::string& Line, const std::string& Padding) {
    if (Line.empty() || IsCommentLine(Line)) return Line;
    std::string result;
    for (size_t i = 0; i < Line.size();) {
        const int32_t n = NumberCharAt(Line, i);
        if (n > 0) {
            result.append(Line, i, static_cast<size_t>(n));
            i += static_cast<size_t>(n);
            continue;
        }
        // Whatever is not a number character starts a word, and the first one in the line gets no
        // padding: with " ", "G1X10" becomes "G1 X10".
        if (i > 0) result += Padding;
        // A character of several bytes is one word start.
        size_t len = 1;
        while (i + len < Line.size() && (static_cast<unsigned char>(Line[i + len]) & 0xC0) == 0x80)
            ++len;
        result.append(Line, i, len);
        i += len;
    }
    return result;
}

std::string RemoveLinePadding(const std::string& Line, const std::string& Padding) {
    // Empty padding has to leave here: it would match at every position and move i by 0, so the
    // loop below would not end.
    if (Line.empty() || IsCommentLine(Line) || Padding.empty()) return Line;
    std::string result;
    for (size_t i = 0; i < Line.size();) {
        if (Line.compare(i, Padding.size(), Padding) == 0) {
            i += Padding.size();
        } else {
            result += Line[i++];
        }
    }
    return result;
}

namespace {

bool EndsWith(const std::string& Line, const std::string& Token) {
    // The size test must come first, because the unsigned subtraction would wrap for a line
    // shorter than the token.
    return Line.size() >= Token.size() && Line.compare(Line.size() - Token.size(), Token.size(), Token) == 0;
}

} // namespace

std::string AppendLineEnd(const std::string& Line, const std::string& Token) {
    if (Line.empty() || IsCommentLine(Line) || Token.empty() || EndsWith(Line, Token)) return Line;
    return Line + Token;
}

std::string RemoveLineEnd(const std::string& Line, const std::string& Token) {
    if (Line.empty() || IsCommentLine(Line) || Token.empty() || !EndsWith(Line, Token)) return Line;
    // One token goes per call: with ";", "G1;;" becomes "G1;".
    return Line.substr(0, Line.size() - Token.size());
}

std::vector<std::string> NumberLines(const std::vector<std::string>& Lines, const std::string& Token,
                                     int32_t Start, bool Remove, int32_t Width, int32_t Increment,
                                     const std::string& Padding) {
    const char padChar = Padding.empty() ? ' ' : Padding[0];
    const char tokenChar = Token.empty() ? '0' : Token[0];
    // Gives the bytes to drop at i, or 0 where the old number ends. Signs and points are number
    // characters too but stop the stripping. With token "N" and padding " ", "N010 G1" loses "N010
    // " and leaves "G1".
    auto strip = [&](const std::string& line, size_t i) -> size_t {
        if (const int32_t n = NumberCharAt(line, i); n == 2 || (n == 1 && line[i] >= '0' && line[i] <= '9'))
            return static_cast<size_t>(n);
        return line[i] == padChar || line[i] == tokenChar ? 1 : 0;
    };
    std::vector<std::string> result;
    int64_t counter = 0;
    for (const std::string& line : Lines) {
        if (line.empty()) continue;
        size_t i = 0;
        while (i < line.size()) {
            const size_t n = strip(line, i);
            if (n == 0) break;
            i += n;
        }
        std::string rest = line.substr(i);
        // The test looks at the stripped text, so "N10 (TEXT)" comes out as "(TEXT)" without a
        // number. Such lines do not advance the counter, and the numbering runs on across them.
        if (!Remove && !IsCommentLine(rest)) {
            // The sum is made in 64 bits so that a large counter or increment does not overflow.
            // With Start 10, Increment 10 and Width 4, the third numbered line gets 30, written
            // "0030"; a number longer than Width is kept whole.
            std::string number = std::to_string(static_cast<int64_t>(Start) + counter * Increment);
            ++counter;
            if (static_cast<int32_t>(number.size()) < Width)
                number.insert(0, static_cast<size_t>(Width) - number.size(), '0');
            rest = Token + number + Padding + rest;
        }
        result.push_back(rest);
    }
    return result;
}

int32_t CodeHelpTopic(CNCLineParser& Parser, std::string Text) {
    for (size_t i = 0; i < Text.size(); ++i)
        if (static_cast<unsigned char>(Text[i]) <= 13) {
            Text.resize(i);
            break;
        }
    while (!Text.empty()) {
        TCNC_Groups ops;
        // Each attempt gets a fresh ops, and its contents are not used: only whether the text can
        // be read matters here.
        if (Parser.ParseLineContents(Text, ops)) break;
        Text.erase(0, 1);
    }
    if (Text.empty()) return 10;
    TTokenList tokens;
    CNCLineParser::ParseLine(Text, tokens);
    // -1 means none found yet.
    int32_t g = -1, m = -1;
    while (!tokens.Empty()) {
        const std::string word(tokens.Take());
        const int kind = CNCLineParser::Match(word, TableList);
        if ((kind == gCode || kind == mCode) && !tokens.Empty()) {
            const std::string value(tokens.Take());
            double v = 0;
            // The value is already taken from the list at this point, so the search goes on with
            // the next word.
            if (!vcl::TryStrToFloat(value, v)) continue;
            const auto n = static_cast<int32_t>(std::lround(v));
            // The first code of each kind wins, and G goes before M whatever their order: "M3 G1
            // G2" leaves g at 1 and m at 3, which gives 10001. Rounding makes 54.1 count as 54.
            if (kind == gCode && g < 0) g = n;
            if (kind == mCode && m < 0) m = n;
        }
    }
    if (g >= 0) return 10000 + g;
    if (m >= 0) return 20000 + m;
    return 10;
}
