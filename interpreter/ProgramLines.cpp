/*
 * Edits a program by changing a list of 32-bit entries, while the loaded text stays untouched. An
 * entry with its top bit clear numbers a line of that text; with it set, the other bits give a
 * slot in FEdited. Keep fills a slot for new content, Release frees it on deletion, and the output
 * methods resolve entries through View.
 */
#include "interpreter/ProgramLines.h"

#include "platform/rtl/TextFile.h"

#include <numeric>
#include <stdexcept>

bool TProgramLines::SetText(std::string Text) {
    FLines.clear();
    FEdited.clear();
    FFree.clear();
    FText.SetText(std::move(Text));
    if (!FText.LastError().empty()) return false;
    // Lines from the text can be named while below the edit mark.
    if (static_cast<uint32_t>(FText.Count()) >= Edited) {
        FText.SetText(std::string());
        return false;
    }
    FLines.resize(static_cast<std::size_t>(FText.Count()));
    std::iota(FLines.begin(), FLines.end(), uint32_t{0});
    return true;
}

uint32_t TProgramLines::Keep(std::string Line) {
    if (!FFree.empty()) {
        const uint32_t at = FFree.back();
        FFree.pop_back();
        FEdited[at] = std::move(Line);
        return at | Edited;
    }
    // A slot number must fit in the low 31 bits, or it would run into the flag.
    if (FEdited.size() >= Edited) throw std::length_error("too many edited lines");
    FEdited.push_back(std::move(Line));
    // The first edited line gets slot 0, so its entry is 0x80000000.
    return static_cast<uint32_t>(FEdited.size() - 1) | Edited;
}

void TProgramLines::Release(uint32_t At) {
    if (!(At & Edited)) return;
    FEdited[At & ~Edited] = std::string();
    FFree.push_back(At & ~Edited);
}

void TProgramLines::Put(int32_t Index, std::string Line) {
    // This reference survives Keep, which grows FEdited but not FLines.
    uint32_t& at = FLines[static_cast<std::size_t>(Index)];
    if (at & Edited)
        FEdited[at & ~Edited] = std::move(Line);
    else
        at = Keep(std::move(Line));
}

void TProgramLines::Insert(int32_t Index, std::string Line) {
    const uint32_t at = Keep(std::move(Line));
    FLines.insert(FLines.begin() + Index, at);
}

void TProgramLines::Delete(int32_t Index) {
    // Must precede the erase, since the entry alone knows which slot to free.
    Release(FLines[static_cast<std::size_t>(Index)]);
    FLines.erase(FLines.begin() + Index);
}

int32_t TProgramLines::Add(std::string Line) {
    Insert(Count(), std::move(Line));
    return Count() - 1;
}

std::string TProgramLines::Text() const {
    return Joined(vcl::TLineEnds{"\r\n", true});
}

std::string TProgramLines::Joined(const vcl::TLineEnds& Ends) const {
    return vcl::JoinLines(
        FLines.size(), [this](std::size_t i) { return View(static_cast<int32_t>(i)); }, Ends);
}

std::vector<std::string> TProgramLines::Items() const {
    std::vector<std::string> items;
    items.reserve(FLines.size());
    for (int32_t i = 0; i < Count(); ++i)
        items.emplace_back(View(i));
    return items;
}
