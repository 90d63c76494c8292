// TRichEdit: a plain-text editor with the habits of the rich-edit control the editor windows were
// designed on: positions are character indexes in which a line break counts as one character,
// selection by start and length, line of a character, colour and style of a range, the modified
// mark, undo and read-only.
#pragma once

#include "platform/ui/SynHighlighter.h"

#include <QPlainTextEdit>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vclui {

class TRichEdit : public QPlainTextEdit {
public:
    explicit TRichEdit(QWidget* parent = nullptr);

    // Raised after every change of the text (never for colours).
    std::function<void(void* Sender)> OnChange;

    // The whole text with "\r" between lines (the one-character break of the positions).
    std::string Text() const;
    // Replaces the text (line breaks of any kind) as one undo step.
    void SetText(const std::string& Text);
    std::vector<std::string> Lines() const;
    void SetLines(const std::vector<std::string>& Lines);
    int32_t LineCount() const;
    // The text of a 0-based line; empty outside the text.
    std::string LineText(int32_t Line) const;
    // The index of the first character of a 0-based line, -1 outside the text.
    int32_t LineIndex(int32_t Line) const;
    // The 0-based line that holds character Index (the last line for an index past the end).
    int32_t LineFromChar(int32_t Index) const;
    int32_t TextLength() const;

    // The caret and the selection: setting SelStart puts the caret there with nothing selected;
    // setting SelLength selects that many characters from SelStart.
    int32_t SelStart() const;
    void SetSelStart(int32_t Index);
    int32_t SelLength() const;
    void SetSelLength(int32_t Length);
    // The caret's 0-based line and column.
    int32_t CaretLine() const;
    int32_t CaretColumn() const;

    // Colour and style of a range, shown over the text: neither an undo step nor a change of the
    // modified mark. An edit of a line drops the colours of that line.
    void SetRangeFormat(int32_t Start, int32_t Length, int32_t Color, TSynFontStyles Style);
    // Back to the default colour and style everywhere.
    void ClearRangeFormats();
    // The colour and style shown at a character (clNone when it has the default colour).
    int32_t ColorAt(int32_t Index) const;
    TSynFontStyles StyleAt(int32_t Index) const;

    bool Modified() const;
    void SetModified(bool Value);
    // The background colour of the text (TColor).
    int32_t Color() const { return FColor; }
    void SetColor(int32_t Value);

private:
    int32_t FColor;
    bool FFormatting = false;
};

} // namespace vclui
