/*
 * Keeps the scan state that concrete highlighters advance, the list of their attributes and a
 * table of factories by language name. SetLine resets the state and calls the virtual Next, so the
 * first token can be read at once. An attribute's change travels from its setter through Changed
 * and the handler set in AddAttribute to the highlighter's OnChange.
 */
#include "platform/ui/SynHighlighter.h"

#include "platform/ui/Colors.h"

#include <map>

namespace vclui {

TSynHighlighterAttributes::TSynHighlighterAttributes(std::string Name, std::string FriendlyName)
    : FName(std::move(Name)), FFriendlyName(std::move(FriendlyName)), FForeground(clNone),
      FBackground(clNone) {}

// An equal value returns early, so hosts don't repaint for nothing.
void TSynHighlighterAttributes::SetForeground(int32_t Value) {
    if (Value == FForeground) return;
    FForeground = Value;
    Changed();
}

void TSynHighlighterAttributes::SetBackground(int32_t Value) {
    if (Value == FBackground) return;
    FBackground = Value;
    Changed();
}

void TSynHighlighterAttributes::SetStyle(TSynFontStyles Value) {
    if (Value == FStyle) return;
    FStyle = Value;
    Changed();
}

void TSynHighlighterAttributes::Changed() {
    if (OnChange) OnChange(this);
}

TSynCustomHighlighter::TSynCustomHighlighter() = default;
TSynCustomHighlighter::~TSynCustomHighlighter() = default;

void TSynCustomHighlighter::Next() {}

// The range must be set before this call, because the first token is already scanned here.
void TSynCustomHighlighter::SetLine(const std::string& Line, int32_t LineNumber) {
    fLine = Line;
    fLen = static_cast<int32_t>(Line.size());
    fRun = 0;
    fTokenPos = 0;
    fLineNumber = LineNumber;
    Next();
}

std::string TSynCustomHighlighter::GetToken() const {
    if (fTokenPos >= fLen) return {};
    // fRun may stand one past the end: with fLen 5, fTokenPos 3 and fRun 6, the token is the last
    // 2 characters.
    const int32_t end = std::min(fRun, fLen);
    return fLine.substr(static_cast<size_t>(fTokenPos), static_cast<size_t>(end - fTokenPos));
}

int32_t TSynCustomHighlighter::GetTokenLength() const {
    return std::max(0, std::min(fRun, fLen) - fTokenPos);
}

char TSynCustomHighlighter::CharAt(int32_t Position) const {
    return Position >= 0 && Position < fLen ? fLine[static_cast<size_t>(Position)] : '\0';
}

// Replaces any OnChange the attribute had. The returned pointer survives later additions, since
// the list holds pointers and not the objects.
TSynHighlighterAttributes*
TSynCustomHighlighter::AddAttribute(std::unique_ptr<TSynHighlighterAttributes> Attribute) {
    Attribute->OnChange = [this](void*) {
        if (OnChange) OnChange(this);
    };
    FAttributes.push_back(std::move(Attribute));
    return FAttributes.back().get();
}

TSynHighlighterAttributes* TSynCustomHighlighter::AttributeByName(const std::string& Name) const {
    for (const auto& a : FAttributes)
        if (a->Name() == Name) return a.get();
    return nullptr;
}

namespace {

std::map<std::string, TSynHighlighterFactory>& Registry() {
    // Built on first use, so units may register during static initialisation in any order.
    static std::map<std::string, TSynHighlighterFactory> registry;
    return registry;
}

} // namespace

void RegisterPlaceableHighlighter(const std::string& LanguageName, TSynHighlighterFactory Factory) {
    // A second registration under the same name replaces the first.
    Registry()[LanguageName] = std::move(Factory);
}

// Names come in the map's sorted order, not in order of registration.
std::vector<std::string> PlaceableHighlighters() {
    std::vector<std::string> names;
    for (const auto& [name, factory] : Registry())
        names.push_back(name);
    return names;
}

// Gives null for an unknown name; find is used because indexing would add an empty entry.
std::unique_ptr<TSynCustomHighlighter> CreatePlaceableHighlighter(const std::string& LanguageName) {
    const auto it = Registry().find(LanguageName);
    return it == Registry().end() ? nullptr : it->second();
}

} // namespace vclui
