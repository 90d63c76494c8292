// TSynCustomHighlighter: the line-scanning highlighter base on which the editors' syntax colouring
// is built, free of the window toolkit; SynHighlighterAdapter.h puts one on a Qt text document.
#pragma once

#include <algorithm>
#include <bitset>
#include <cctype>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vclui {

// Bold, italic, underline, strike-out: the same bit order as the font styles of the settings.
using TSynFontStyles = std::bitset<4>;
inline constexpr int synBold = 0;
inline constexpr int synItalic = 1;

// One named style of a highlighter. Colours are TColor values; clNone (Colors.h) leaves the
// editor's own colour.
class TSynHighlighterAttributes {
public:
    TSynHighlighterAttributes(std::string Name, std::string FriendlyName);

    const std::string& Name() const { return FName; }
    const std::string& FriendlyName() const { return FFriendlyName; }
    int32_t Foreground() const { return FForeground; }
    int32_t Background() const { return FBackground; }
    TSynFontStyles Style() const { return FStyle; }
    void SetForeground(int32_t Value);
    void SetBackground(int32_t Value);
    void SetStyle(TSynFontStyles Value);

    // Raised after every change; the highlighter reports it on to its hosts.
    std::function<void(void* Sender)> OnChange;

private:
    void Changed();
    std::string FName, FFriendlyName;
    int32_t FForeground;
    int32_t FBackground;
    TSynFontStyles FStyle;
};

// The indexes hosts ask default attributes for.
enum TSynDefaultAttribute : int32_t {
    SYN_ATTR_COMMENT,
    SYN_ATTR_IDENTIFIER,
    SYN_ATTR_KEYWORD,
    SYN_ATTR_STRING,
    SYN_ATTR_WHITESPACE
};

// A scan walks one line: SetLine, then Next until GetEol, reading the token after each step. The
// scan position runs one past the line's end: the end-of-line position is scanned as a token of its
// own, as the editors expect. The range is the state carried from the end of one line to the start
// of the next (an opaque number; 0 is the reset state).
class TSynCustomHighlighter {
public:
    TSynCustomHighlighter();
    virtual ~TSynCustomHighlighter();
    TSynCustomHighlighter(const TSynCustomHighlighter&) = delete;
    TSynCustomHighlighter& operator=(const TSynCustomHighlighter&) = delete;

    virtual TSynHighlighterAttributes* GetDefaultAttribute(int32_t Index) = 0;
    virtual std::string GetSampleSource() { return {}; }
    virtual bool IsFilterStored() { return DefaultFilter != GetDefaultFilterString(); }
    virtual std::string GetFriendlyLanguageName() = 0;
    virtual std::string GetLanguageName() = 0;
    virtual bool GetEol() = 0;
    virtual std::vector<std::string> GetKeyWords(int32_t) { return {}; }
    virtual int32_t GetRange() = 0;
    virtual TSynHighlighterAttributes* GetTokenAttribute() = 0;
    virtual int32_t GetTokenKind() = 0;
    // Scans the next token; every override ends with the base's step.
    virtual void Next();
    virtual void SetRange(int32_t Value) = 0;
    virtual void ResetRange() = 0;
    virtual bool IsIdentChar(char C) { return C == '_' || std::isalnum(static_cast<unsigned char>(C)); }
    virtual std::string GetDefaultFilterString() { return "All files (*.*)|*.*"; }

    // The line to scan and its number (0-based); the scan starts at its first character.
    void SetLine(const std::string& Line, int32_t LineNumber);
    // The text of the token just scanned and its 0-based start in the line (the end-of-line token
    // is empty).
    std::string GetToken() const;
    int32_t GetTokenPos() const { return fTokenPos; }
    int32_t GetTokenLength() const;

    const std::vector<std::unique_ptr<TSynHighlighterAttributes>>& Attributes() const { return FAttributes; }
    TSynHighlighterAttributes* AttributeByName(const std::string& Name) const;
    bool CaseSensitive = false;
    std::string DefaultFilter;
    // Called whenever an attribute changes: hosts repaint.
    std::function<void(void* Sender)> OnChange;

protected:
    // Takes the attribute into the list and reports its changes; returns it.
    TSynHighlighterAttributes* AddAttribute(std::unique_ptr<TSynHighlighterAttributes> Attribute);
    // The line being scanned and the scan state: fLine holds the line, fRun the scan position, fLen
    // its length. At fRun == fLen the character is '\0' (the end-of-line position).
    char CharAt(int32_t Position) const;
    std::string fLine;
    int32_t fLen = 0;
    int32_t fRun = 0;
    int32_t fTokenPos = 0;
    int32_t fLineNumber = 0;

private:
    std::vector<std::unique_ptr<TSynHighlighterAttributes>> FAttributes;
};

// The highlighter classes a host may offer, by language name; units register theirs at start.
using TSynHighlighterFactory = std::function<std::unique_ptr<TSynCustomHighlighter>()>;
void RegisterPlaceableHighlighter(const std::string& LanguageName, TSynHighlighterFactory Factory);
std::vector<std::string> PlaceableHighlighters();
std::unique_ptr<TSynCustomHighlighter> CreatePlaceableHighlighter(const std::string& LanguageName);

} // namespace vclui
