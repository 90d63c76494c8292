/*
 * Converts between the text of the line protocol and its parsed requests and answers. TLineBuffer
 * collects received bytes and hands out complete lines, which ParseRequest or ParseAnswer then
 * takes apart; both read numbers through ParseNumber. The parsers keep no state between calls, so
 * a connection only has to hold its own TLineBuffer.
 */
#include "TrioLine.h"

#include <charconv>
#include <cmath>

namespace dev::trioline {

std::string Number(double Value) {
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, Value);
    return std::string(buffer, r.ptr);
}

std::optional<double> ParseNumber(std::string_view Text) {
    if (Text.empty() || Text.size() > 64) return std::nullopt;
    double v = 0;
    const char* first = Text.data();
    if (*first == '+') ++first;
    const auto r = std::from_chars(first, Text.data() + Text.size(), v, std::chars_format::general);
    // The parse must end exactly at the end of the text, so "12x" fails. from_chars also reads
    // "inf" and "nan", which isfinite refuses.
    if (r.ec != std::errc() || r.ptr != Text.data() + Text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

namespace {

std::optional<std::vector<double>> Numbers(std::string_view Text) {
    std::vector<double> out;
    std::size_t i = 0;
    while (i < Text.size()) {
        if (Text[i] == ' ') {
            ++i;
            continue;
        }
        std::size_t j = Text.find(' ', i);
        if (j == std::string_view::npos) j = Text.size();
        const auto v = ParseNumber(Text.substr(i, j - i));
        // The limit is tested before the push, and one bad word voids the whole list.
        if (!v || out.size() >= static_cast<std::size_t>(MaxValues)) return std::nullopt;
        out.push_back(*v);
        i = j;
    }
    return out;
}

} // namespace

TRequest ParseRequest(std::string_view Line) {
    TRequest r;
    const std::size_t blank = Line.find(' ');
    const std::string_view word = Line.substr(0, blank);
    r.Word.reserve(word.size());
    for (char c : word)
        r.Word += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    if (blank != std::string_view::npos) r.Rest = std::string(Line.substr(blank + 1));
    r.Numbers = Numbers(r.Rest);
    return r;
}

bool ParseAnswer(std::string_view Line, TAnswer& Answer) {
    Answer = TAnswer{};
    if (Line == "OK") {
        Answer.Ok = true;
        return true;
    }
    if (Line.starts_with("OK ")) {
        auto values = Numbers(Line.substr(3));
        if (!values) return false;
        Answer.Ok = true;
        Answer.Values = std::move(*values);
        return true;
    }
    if (Line == "ERR" || Line.starts_with("ERR ")) {
        // "ERR 12 halted" leaves "12 halted"; a bare "ERR" leaves the text empty.
        Answer.Text = std::string(Line.size() > 4 ? Line.substr(4) : std::string_view());
        return true;
    }
    return false;
}

void TLineBuffer::Add(std::string_view Bytes) {
    if (FBroken) return;
    if (FStart > 0 && FStart == FData.size()) {
        FData.clear();
        FStart = 0;
    }
    FData.append(Bytes);
    // This catches an endless line that has no newline yet; Next measures the complete ones.
    if (FData.find('\n', FStart) == std::string::npos && FData.size() - FStart > MaxLine) FBroken = true;
}

std::optional<std::string> TLineBuffer::Next() {
    if (FBroken) return std::nullopt;
    const std::size_t end = FData.find('\n', FStart);
    if (end == std::string::npos) {
        if (FStart > 0) {
            FData.erase(0, FStart);
            FStart = 0;
        }
        return std::nullopt;
    }
    if (end - FStart > MaxLine) {
        FBroken = true;
        return std::nullopt;
    }
    std::string line = FData.substr(FStart, end - FStart);
    // Only the start moves here. The consumed front is erased once no complete line is left, so
    // taking several lines in a row does not shift the data each time.
    FStart = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

} // namespace dev::trioline
