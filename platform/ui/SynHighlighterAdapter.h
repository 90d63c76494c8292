// TSynHighlighterAdapter: shows a TSynCustomHighlighter's tokens in a Qt text document; the
// highlighter's range at the end of each line is the block state.
#pragma once

#include <QSyntaxHighlighter>

namespace vclui {

class TSynCustomHighlighter;

class TSynHighlighterAdapter : public QSyntaxHighlighter {
public:
    // The highlighter is not owned; attribute changes re-colour the document.
    TSynHighlighterAdapter(TSynCustomHighlighter* Highlighter, QTextDocument* Document);

protected:
    void highlightBlock(const QString& text) override;

private:
    TSynCustomHighlighter* FHighlighter;
};

} // namespace vclui
