// TProgramText: a program's text held as one buffer with the end of every line in it, so that a
// program of a million lines costs its file plus four bytes a line and opens in one pass.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {
class TStringList;
}

class TProgramText {
public:
    // The lines of Text, ended by CR LF, LF or CR; a final line break makes no empty last line.
    void SetText(std::string Text);
    // Exactly the lines of the list.
    void SetLines(const vcl::TStringList& Lines);
    // The lines of a text file (UTF-8, else Windows-1252). False, with no lines, when it cannot be
    // read (LastError says why).
    bool LoadFromFile(const std::string& FileName);
    const std::string& LastError() const { return FLastError; }

    int32_t Count() const { return static_cast<int32_t>(FEnds.size()); }
    // Line Index (0-based, below Count) without its line break.
    std::string_view operator[](int32_t Index) const {
        const auto i = static_cast<std::size_t>(Index);
        const std::size_t start = i == 0 ? 0 : AfterBreak(FEnds[i - 1]);
        return std::string_view(FText.data() + start, FEnds[i] - start);
    }
    // Every line followed by CR LF.
    std::string Text() const;

private:
    // The start of the line after the break at End (CR LF is one break; the string's closing
    // null stands in for the byte after a final CR).
    std::size_t AfterBreak(uint32_t End) const {
        return End + 1 + (FText[End] == '\r' && FText[End + 1] == '\n');
    }
    void Clear();
    bool IndexLines();

    std::string FText;
    // Where each line ends in FText: the place of its line break, or the end of the text. A line
    // starts after the break that ends the one before it.
    std::vector<uint32_t> FEnds;
    std::string FLastError;
};
