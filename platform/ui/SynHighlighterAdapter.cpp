#include "platform/ui/SynHighlighterAdapter.h"

#include "platform/ui/Colors.h"
#include "platform/ui/SynHighlighter.h"

#include <QTextCharFormat>

namespace vclui {

TSynHighlighterAdapter::TSynHighlighterAdapter(TSynCustomHighlighter* Highlighter, QTextDocument* Document)
    : QSyntaxHighlighter(Document), FHighlighter(Highlighter) {
    FHighlighter->OnChange = [this](void*) { rehighlight(); };
}

void TSynHighlighterAdapter::highlightBlock(const QString& text) {
    // A block state of -1 is Qt's "never highlighted": the first line starts from the reset range.
    const int previous = previousBlockState();
    if (previous < 0)
        FHighlighter->ResetRange();
    else
        FHighlighter->SetRange(previous);
    // Positions are counted in UTF-16 units of the block; the scanner works on the same characters
    // narrowed to Latin-1, so that each token's position maps one to one.
    FHighlighter->SetLine(text.toLatin1().toStdString(), currentBlock().blockNumber());
    // The token that reaches the end-of-line position (an open comment) is shown too.
    for (;;) {
        const TSynHighlighterAttributes* a = FHighlighter->GetTokenAttribute();
        const int length = FHighlighter->GetTokenLength();
        if (a != nullptr && length > 0) {
            QTextCharFormat format;
            if (a->Foreground() != clNone) format.setForeground(ColorToQColor(a->Foreground()));
            if (a->Background() != clNone) format.setBackground(ColorToQColor(a->Background()));
            if (a->Style()[synBold]) format.setFontWeight(QFont::Bold);
            if (a->Style()[synItalic]) format.setFontItalic(true);
            setFormat(FHighlighter->GetTokenPos(), length, format);
        }
        if (FHighlighter->GetEol()) break;
        FHighlighter->Next();
    }
    setCurrentBlockState(FHighlighter->GetRange());
}

} // namespace vclui
