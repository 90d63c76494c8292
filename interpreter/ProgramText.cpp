#include "interpreter/ProgramText.h"

#include "platform/rtl/StringList.h"
#include "platform/rtl/TextFile.h"

#include <limits>

void TProgramText::Clear() {
    FText.clear();
    FText.shrink_to_fit();
    FLines.clear();
    FLines.shrink_to_fit();
}

bool TProgramText::IndexLines() {
    FLines.clear();
    // Line positions are 32-bit throughout the interpreter; a larger text is refused whole.
    if (FText.size() > std::numeric_limits<uint32_t>::max()) {
        Clear();
        FLastError = "the program is larger than 4 GB";
        return false;
    }
    std::size_t breaks = 0;
    for (char c : FText)
        breaks += c == '\n' || c == '\r';
    FLines.reserve(breaks + 1);
    const std::size_t n = FText.size();
    std::size_t start = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const char c = FText[i];
        if (c != '\r' && c != '\n') continue;
        FLines.push_back({static_cast<uint32_t>(start), static_cast<uint32_t>(i - start)});
        if (c == '\r' && i + 1 < n && FText[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < n) FLines.push_back({static_cast<uint32_t>(start), static_cast<uint32_t>(n - start)});
    FLines.shrink_to_fit();
    return true;
}

void TProgramText::SetText(std::string Text) {
    FText = std::move(Text);
    FLastError.clear();
    IndexLines();
}

void TProgramText::SetLines(const vcl::TStringList& Lines) {
    Clear();
    std::size_t size = 0;
    for (int32_t i = 0; i < Lines.Count(); ++i)
        size += Lines[i].size();
    if (size > std::numeric_limits<uint32_t>::max()) {
        FLastError = "the program is larger than 4 GB";
        return;
    }
    // A line of the list may itself hold a line break: the places are kept, not found again.
    FText.reserve(size);
    FLines.reserve(static_cast<std::size_t>(Lines.Count()));
    for (int32_t i = 0; i < Lines.Count(); ++i) {
        const std::string& line = Lines[i];
        FLines.push_back({static_cast<uint32_t>(FText.size()), static_cast<uint32_t>(line.size())});
        FText += line;
    }
    FLastError.clear();
}

bool TProgramText::LoadFromFile(const std::string& FileName) {
    Clear();
    if (!vcl::ReadTextFile(FileName, FText, &FLastError)) {
        Clear();
        return false;
    }
    FLastError.clear();
    return IndexLines();
}

std::string TProgramText::Text() const {
    std::string r;
    r.reserve(FText.size() + 2 * FLines.size());
    for (int32_t i = 0; i < Count(); ++i) {
        r += (*this)[i];
        r += "\r\n";
    }
    return r;
}
