/*
 * Pure text rules for both directions of a transfer, with no window or port involved. For sending,
 * NextSendLine cuts the editor text at each CR and PrepareSendLine applies case, line end and
 * filters to one piece. For receiving, TReceivedLines gathers bytes across chunks until a CR
 * completes a line.
 */
#include "tools/serilink/LineText.h"

#include "platform/rtl/Strings.h"

namespace serilink {

namespace {

bool StartsWithPrefix(const std::string& UpperLine, const std::string& Prefix) {
    // An empty prefix would compare equal to any line and filter everything, so it matches
    // nothing.
    if (Prefix.empty()) return false;
    const std::string upper = vcl::UpperCase(Prefix);
    return UpperLine.compare(0, upper.size(), upper) == 0;
}

bool Blank(std::string_view Line) {
    for (const char c : Line)
        if (static_cast<unsigned char>(c) > 32) return false;
    return true;
}

} // namespace

TSendLine PrepareSendLine(std::string_view Line, const TSendOptions& Options) {
    TSendLine out;
    std::string line(Line);
    if (Options.LowerCase) line = vcl::LowerCase(line);
    // Runs after the lower-casing, so upper case wins when both are set.
    if (Options.UpperCase) line = vcl::UpperCase(line);
    out.Shown = line;
    // "Append LF before CR" puts the line feed where its caption says; neither option sends CR alone.
    out.Text = line + (Options.AppendLFBefore ? "\n\r" : "\r") + (Options.AppendLFAfter ? "\n" : "");
    const std::string upper = vcl::UpperCase(line);
    const bool comment =
        StartsWithPrefix(upper, Options.Comment1) || StartsWithPrefix(upper, Options.Comment2);
    out.Send = !comment && !(Options.StripBlank && Blank(line));
    return out;
}

bool NextSendLine(const std::string& Text, int32_t& Position, std::string& Line) {
    Line.clear();
    if (Text.empty()) return false;
    const auto size = static_cast<int32_t>(Text.size());
    const int32_t from = std::min(std::max(Position, 0), size);
    const size_t cr = Text.find('\r', static_cast<size_t>(from));
    const int32_t end = cr == std::string::npos ? size : static_cast<int32_t>(cr);
    Line = Text.substr(static_cast<size_t>(from), static_cast<size_t>(end - from));
    Position = end + 1;
    // With "G0\rG1" the first call gives "G0" and Position 3, within size 5, so true; the second
    // gives "G1" and Position 6, so false.
    if (Position <= size) return true;
    while (!Line.empty() && static_cast<unsigned char>(Line.back()) <= 32)
        Line.pop_back();
    return false;
}

std::vector<std::string> TReceivedLines::Add(std::string_view Chunk) {
    std::vector<std::string> lines;
    for (const char c : Chunk) {
        const auto b = static_cast<unsigned char>(c);
        if (b > 13)
            FPending += c;
        else if (b == 13)
            lines.push_back(Flush());
    }
    return lines;
}

std::string TReceivedLines::Flush() {
    std::string line;
    line.swap(FPending);
    return line;
}

} // namespace serilink
