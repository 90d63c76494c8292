// TProgramLines: a program's lines as the fast editor edits them. The text as loaded stays one buffer
// with its line table (TProgramText); the list of lines is four bytes a line, each naming a line of
// that text or an edited line held on its own. A program of a million lines costs its file plus
// eight bytes a line, however it is then edited.
#pragma once

#include "interpreter/ProgramText.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {
struct TLineEnds;
}

class TProgramLines {
public:
    TProgramLines() = default;

    // The lines of Text, ended by CR LF, LF or CR; a final line break makes no empty last line. False,
    // with no lines, for a text too large for the line table (LastError says why).
    bool SetText(std::string Text);
    const std::string& LastError() const { return FText.LastError(); }

    int32_t Count() const { return static_cast<int32_t>(FLines.size()); }
    // Line Index (0 .. Count - 1), valid until the lines change.
    std::string_view View(int32_t Index) const {
        const uint32_t at = FLines[static_cast<std::size_t>(Index)];
        return at & Edited ? std::string_view(FEdited[at & ~Edited]) : FText[static_cast<int32_t>(at)];
    }
    std::string operator[](int32_t Index) const { return std::string(View(Index)); }

    void Put(int32_t Index, std::string Line);
    // Index 0 .. Count.
    void Insert(int32_t Index, std::string Line);
    void Delete(int32_t Index);
    int32_t Add(std::string Line);

    // Every line followed by CR LF.
    std::string Text() const;
    // The lines with Ends' break between them (and after the last one when it asks).
    std::string Joined(const vcl::TLineEnds& Ends) const;
    // Copies of the lines, in order.
    std::vector<std::string> Items() const;

private:
    static constexpr uint32_t Edited = uint32_t{1} << 31;
    // A slot of FEdited for Line.
    uint32_t Keep(std::string Line);
    void Release(uint32_t At);

    TProgramText FText;
    // Per line: the line of FText it is, or Edited plus its place in FEdited.
    std::vector<uint32_t> FLines;
    std::vector<std::string> FEdited;
    std::vector<uint32_t> FFree; // places of FEdited no line uses
};
