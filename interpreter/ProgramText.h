// TProgramText: a program's text held as one buffer with the place of every line in it, so that a
// program of a million lines costs little more than its file and opens in one pass.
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

    int32_t Count() const { return static_cast<int32_t>(FLines.size()); }
    // Line Index (0-based, below Count) without its line break.
    std::string_view operator[](int32_t Index) const {
        const TLine& l = FLines[static_cast<std::size_t>(Index)];
        return std::string_view(FText).substr(l.Start, l.Length);
    }
    // Every line followed by CR LF.
    std::string Text() const;

private:
    struct TLine {
        uint32_t Start;
        uint32_t Length;
    };
    void Clear();
    bool IndexLines();

    std::string FText;
    std::vector<TLine> FLines;
    std::string FLastError;
};
