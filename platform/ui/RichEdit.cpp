/*
 * Shows plain text with colours and font styles laid over it. The formats live in each block's
 * QTextLayout, not in the document's own formats, so colouring adds nothing to the undo stack. An
 * edit clears the formats of the lines it touches and then calls OnChange, while FFormatting keeps
 * the colouring methods from setting off that same path. Positions count UTF-16 units from 0, with
 * one unit per line break, not the bytes of the UTF-8 strings passed in and out.
 */
#include "platform/ui/RichEdit.h"

#include "platform/ui/Colors.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

namespace vclui {

TRichEdit::TRichEdit(QWidget* parent) : QPlainTextEdit(parent), FColor(clWhite) {
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // An edited line loses its colours; the colouring itself reports a change of its own range too.
    connect(document(), &QTextDocument::contentsChange, this, [this](int position, int, int added) {
        // markContentsDirty raises this signal too; without the test, SetRangeFormat would lose
        // the formats it has just stored.
        if (FFormatting) return;
        // After Enter, position and position + 1 lie in different blocks, so both halves of the
        // split line are cleared. If the end lies past the text, last is invalid and the loop runs
        // to the final block.
        const QTextBlock last = document()->findBlock(position + added);
        for (QTextBlock b = document()->findBlock(position); b.isValid(); b = b.next()) {
            b.layout()->clearFormats();
            if (b == last) break;
        }
        if (OnChange) OnChange(this);
    });
}

std::string TRichEdit::Text() const {
    QString text = toPlainText();
    text.replace('\n', '\r');
    return text.toStdString();
}

void TRichEdit::SetText(const std::string& Text) {
    QString text = QString::fromStdString(Text);
    // The pair must go first, or each CR LF would become two line breaks.
    text.replace("\r\n", "\n");
    text.replace('\r', '\n');
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    // Inserting over the selected document keeps the change undoable, which setPlainText would
    // not.
    cursor.insertText(text);
    SetSelStart(0);
}

std::vector<std::string> TRichEdit::Lines() const {
    std::vector<std::string> lines;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
        lines.push_back(b.text().toStdString());
    return lines;
}

void TRichEdit::SetLines(const std::vector<std::string>& Lines) {
    std::string text;
    for (size_t i = 0; i < Lines.size(); ++i) {
        if (i > 0) text += '\n';
        text += Lines[i];
    }
    SetText(text);
}

int32_t TRichEdit::LineCount() const {
    return document()->blockCount();
}

std::string TRichEdit::LineText(int32_t Line) const {
    const QTextBlock b = document()->findBlockByNumber(Line);
    return b.isValid() ? b.text().toStdString() : std::string();
}

int32_t TRichEdit::LineIndex(int32_t Line) const {
    const QTextBlock b = document()->findBlockByNumber(Line);
    return b.isValid() ? b.position() : -1;
}

int32_t TRichEdit::LineFromChar(int32_t Index) const {
    const QTextBlock b = document()->findBlock(std::clamp(Index, 0, TextLength()));
    return b.isValid() ? b.blockNumber() : LineCount() - 1;
}

int32_t TRichEdit::TextLength() const {
    // Qt counts the final paragraph separator too: a text of 3 characters has 4 there and 3 here.
    return document()->characterCount() - 1;
}

int32_t TRichEdit::SelStart() const {
    return textCursor().selectionStart();
}

void TRichEdit::SetSelStart(int32_t Index) {
    QTextCursor c = textCursor();
    c.setPosition(std::clamp(Index, 0, TextLength()));
    setTextCursor(c);
}

int32_t TRichEdit::SelLength() const {
    const QTextCursor c = textCursor();
    return c.selectionEnd() - c.selectionStart();
}

void TRichEdit::SetSelLength(int32_t Length) {
    QTextCursor c = textCursor();
    const int start = c.selectionStart();
    // The first move drops the old selection and puts the anchor at its start, the second extends
    // from it. With start 4 and Length 10 in a text of 6, the selection ends at 6.
    c.setPosition(start);
    c.setPosition(std::clamp(start + std::max(0, Length), 0, TextLength()), QTextCursor::KeepAnchor);
    setTextCursor(c);
}

int32_t TRichEdit::CaretLine() const {
    return textCursor().blockNumber();
}

int32_t TRichEdit::CaretColumn() const {
    return textCursor().positionInBlock();
}

void TRichEdit::SetRangeFormat(int32_t Start, int32_t Length, int32_t Color, TSynFontStyles Style) {
    QTextCharFormat format;
    // With clNone the foreground stays unset, and ColorAt gives clNone back for it.
    if (Color != clNone) format.setForeground(ColorToQColor(Color));
    format.setFontWeight(Style[synBold] ? QFont::Bold : QFont::Normal);
    format.setFontItalic(Style[synItalic]);
    const int end = Start + Length;
    FFormatting = true;
    for (QTextBlock b = document()->findBlock(Start); b.isValid() && b.position() < end; b = b.next()) {
        const int from = std::max(Start, b.position()) - b.position();
        // The block length includes the separator, which is left out. For a line of 5 characters
        // at 10 and a range from 12 to 32, from is 2 and to is 5. Empty lines give 0 and are
        // skipped.
        const int to = std::min(end, b.position() + b.length() - 1) - b.position();
        if (to <= from) continue;
        QList<QTextLayout::FormatRange> ranges = b.layout()->formats();
        // Appended ranges come last and so win over older ones they overlap, which is also how
        // RangeAt reads them.
        ranges.append({from, to - from, format});
        b.layout()->setFormats(ranges);
        document()->markContentsDirty(b.position(), b.length());
    }
    FFormatting = false;
}

void TRichEdit::ClearRangeFormats() {
    FFormatting = true;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
        b.layout()->clearFormats();
    document()->markContentsDirty(0, document()->characterCount());
    FFormatting = false;
}

namespace {

// The last format range that covers a position of the block, or nullptr.
const QTextLayout::FormatRange* RangeAt(const QList<QTextLayout::FormatRange>& ranges, int position) {
    const QTextLayout::FormatRange* found = nullptr;
    for (const auto& r : ranges)
        if (position >= r.start && position < r.start + r.length) found = &r;
    return found;
}

} // namespace

int32_t TRichEdit::ColorAt(int32_t Index) const {
    const QTextBlock b = document()->findBlock(Index);
    if (!b.isValid()) return clNone;
    // RangeAt returns a pointer into this list, so the list has to stay in a local while r is
    // used.
    const QList<QTextLayout::FormatRange> ranges = b.layout()->formats();
    const auto* r = RangeAt(ranges, Index - b.position());
    if (r == nullptr || !r->format.hasProperty(QTextFormat::ForegroundBrush)) return clNone;
    const QColor c = r->format.foreground().color();
    return RGB(static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
               static_cast<uint8_t>(c.blue()));
}

TSynFontStyles TRichEdit::StyleAt(int32_t Index) const {
    TSynFontStyles style;
    const QTextBlock b = document()->findBlock(Index);
    if (!b.isValid()) return style;
    const QList<QTextLayout::FormatRange> ranges = b.layout()->formats();
    if (const auto* r = RangeAt(ranges, Index - b.position())) {
        style[synBold] = r->format.fontWeight() >= QFont::Bold;
        style[synItalic] = r->format.fontItalic();
    }
    return style;
}

bool TRichEdit::Modified() const {
    return document()->isModified();
}

void TRichEdit::SetModified(bool Value) {
    document()->setModified(Value);
}

void TRichEdit::SetColor(int32_t Value) {
    FColor = Value;
    // Base is the palette role that QPlainTextEdit fills its text area with.
    QPalette p = palette();
    p.setColor(QPalette::Base, ColorToQColor(Value));
    setPalette(p);
}

} // namespace vclui
