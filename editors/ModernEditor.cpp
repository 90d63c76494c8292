/*
 * Shows an NC program in a text control with row numbers and run colours, wraps it as an editor
 * document, and builds the tabbed MDI child that holds such documents. The control paints the row
 * colours first and lets the base class draw the text over them; the gutter is a child widget
 * whose paint event goes back to the control. The frame passes caret moves to the status line and
 * to OnHiliteOutput, and syntax colours come from a highlighter and its adapter, which exist only
 * after Initialise. Rows are counted from 1 in the interface, while text blocks and the rich
 * edit's lines count from 0.
 */
#include "editors/ModernEditor.h"

#include "editors/SynSampleSyn.h"
#include "platform/app/Dialogs.h"
#include "platform/ui/ChildWindows.h"
#include "platform/ui/Colors.h"
#include "platform/ui/SynHighlighterAdapter.h"

#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QVBoxLayout>

// ---- The text control ----------------------------------------------------------------------------------

class TGutter : public QWidget {
public:
    explicit TGutter(TSynEditControl* edit) : QWidget(edit), FEdit(edit) {}

protected:
    // The control does the drawing because the block geometry it needs is protected in
    // QPlainTextEdit and out of this widget's reach.
    void paintEvent(QPaintEvent* event) override { FEdit->PaintGutter(event); }

private:
    TSynEditControl* FEdit;
};

TSynEditControl::TSynEditControl(QWidget* parent) : vclui::TRichEdit(parent) {
    setFont(QFont("Courier New", 10));
    FGutter = new TGutter(this);
    FGutter->setFont(QFont("Courier New", 8));
    setViewportMargins(GutterWidth(), 0, 0, 0);
    // Keeps the gutter level with the text: a scroll shifts its pixels by dy, any other update
    // repaints just the strip beside the changed rows.
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
        if (dy != 0)
            FGutter->scroll(0, dy);
        else
            FGutter->update(0, rect.y(), FGutter->width(), rect.height());
    });
    // More digits need a wider margin. Changing the margin resizes the viewport, which brings a
    // resizeEvent, and that gives the gutter its new width.
    connect(this, &QPlainTextEdit::blockCountChanged, this,
            [this] { setViewportMargins(GutterWidth(), 0, 0, 0); });
}

int TSynEditControl::GutterWidth() const {
    // At least two digits are reserved, so the text does not shift between 9 and 10 lines. With
    // 1000 lines and a digit 7 pixels wide the result is 8 + 7 * 4 = 36.
    const int digits = std::max(2, static_cast<int>(std::to_string(std::max(1, blockCount())).size()));
    return 8 + QFontMetrics(FGutter->font()).horizontalAdvance('9') * digits;
}

void TSynEditControl::resizeEvent(QResizeEvent* event) {
    vclui::TRichEdit::resizeEvent(event);
    const QRect r = contentsRect();
    FGutter->setGeometry(r.left(), r.top(), GutterWidth(), r.height());
}

int32_t TSynEditControl::TopLine() const {
    return firstVisibleBlock().blockNumber() + 1;
}

void TSynEditControl::SetTopLine(int32_t Row) {
    // The scroll bar counts lines from 0, so row 1 becomes value 0, and so does any lower row.
    verticalScrollBar()->setValue(std::max(1, Row) - 1);
}

QRectF TSynEditControl::RowRect(int32_t Row) const {
    // A row outside the text finds no valid block and gives an empty rectangle.
    const QTextBlock b = document()->findBlockByNumber(Row - 1);
    return b.isValid() ? blockBoundingGeometry(b).translated(contentOffset()) : QRectF();
}

int32_t TSynEditControl::RowBackground(int32_t Row) const {
    // With row 5 running, rows 1 to 4 are light grey, row 5 is yellow and row 6 onward has no
    // colour. Any running row below 1 switches the colours off.
    if (highlightLineNumber < 1) return vclui::clNone;
    if (Row == highlightLineNumber) return 0x00FFFF;
    if (Row < highlightLineNumber) return 0xF0F0F0;
    return vclui::clNone;
}

void TSynEditControl::paintEvent(QPaintEvent* event) {
    if (highlightLineNumber >= 1) {
        // Only the rows in view are painted, however long the program already run is.
        QPainter painter(viewport());
        // This painter must be gone before the base class paints, since a widget takes one active
        // painter at a time; the enclosing block ends its life in time.
        const QPointF offset = contentOffset();
        for (QTextBlock b = firstVisibleBlock(); b.isValid(); b = b.next()) {
            const QRectF r = blockBoundingGeometry(b).translated(offset);
            if (r.top() > viewport()->height()) break;
            const int32_t colour = RowBackground(b.blockNumber() + 1);
            if (colour != vclui::clNone)
                painter.fillRect(QRectF(0, r.top(), viewport()->width(), r.height()),
                                 vclui::ColorToQColor(colour));
        }
    }
    // Comes last so that the text lands on top of the coloured rows instead of under them.
    vclui::TRichEdit::paintEvent(event);
}

void TSynEditControl::PaintGutter(QPaintEvent* event) {
    QPainter painter(FGutter);
    painter.fillRect(event->rect(), QColor(0xF0, 0xF0, 0xF0));
    painter.setPen(Qt::gray);
    const QPointF offset = contentOffset();
    for (QTextBlock b = firstVisibleBlock(); b.isValid(); b = b.next()) {
        const QRectF r = blockBoundingGeometry(b).translated(offset);
        // Blocks run from top to bottom, so the first one below the gutter ends the loop and a
        // long program costs no more than a short one.
        if (r.top() > FGutter->height()) break;
        painter.drawText(QRectF(0, r.top(), FGutter->width() - 4, r.height()),
                         Qt::AlignRight | Qt::AlignVCenter, QString::number(b.blockNumber() + 1));
    }
}

// ---- The frame -----------------------------------------------------------------------------------------

TModernEditorFrame::TModernEditorFrame(QWidget* parent) : TEditorDocument(parent) {
    setObjectName("ModernEditorFrame");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FSynEdit = new TSynEditControl(this);
    FSynEdit->setObjectName("SynEdit");
    SetControl(FSynEdit);
    layout->addWidget(FSynEdit, 1);
    LinesPanel = new QFrame(this);
    LinesPanel->setObjectName("LinesPanel");
    auto* panel = new QVBoxLayout(LinesPanel);
    lblTurbo =
        new QLabel("The editor is minimized because the Turbo button is pressed and the machine is running. "
                   "Unclick the Turbo button on the control panel to resize the editor.",
                   LinesPanel);
    lblTurbo->setWordWrap(true);
    panel->addWidget(lblTurbo);
    LinesPanel->setVisible(false);
    layout->addWidget(LinesPanel);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    layout->addWidget(StatusBar1);
    connect(FSynEdit, &QPlainTextEdit::cursorPositionChanged, this, [this] { CaretMoved(); });
    CreateEditorMenus();
    // The frame has no format file: its colours are the highlighter's.
    PreferencesMenu->menuAction()->setVisible(false);
}

void TModernEditorFrame::SetStatusText(const std::string& Text) {
    StatusBar1->showMessage(QString::fromStdString(Text));
}

void TModernEditorFrame::Hilite(int32_t Letter) {
    if (!HLHighlighter || Letter < 1 || Letter > 12) return;
    TSynSampleSyn& h = *HLHighlighter;
    // Letter is the index into this table, so the order of entries matters: 1 is the G class, 8 is
    // Z, 12 is the bracket comment. Slots 0, 9 and 10 are empty and such a letter does nothing.
    vclui::TSynHighlighterAttributes* attrs[] = {
        nullptr,      h.GComment(),     h.MComment(),      h.TComment(), h.FComment(),
        h.SComment(), h.XComment(),     h.YComment(),      h.ZComment(), nullptr,
        nullptr,      h.BraceComment(), h.BracketComment()};
    vclui::TSynHighlighterAttributes* attr = attrs[Letter];
    if (attr == nullptr) return;
    const auto shown = FHilited.find(attr);
    // Being in FHilited means the class is yellow now. The first call stores its background and
    // paints it yellow; a second call with the same letter puts the stored colour back and drops
    // the entry.
    if (shown != FHilited.end()) {
        attr->SetBackground(shown->second);
        FHilited.erase(shown);
    } else {
        FHilited.emplace(attr, attr->Background());
        attr->SetBackground(0x00FFFF);
    }
    // Text already coloured keeps its old formats until the document is highlighted again.
    if (FAdapter) FAdapter->rehighlight();
    if (ShowNormal1 != nullptr) ShowNormal1->setEnabled(!FHilited.empty());
}

void TModernEditorFrame::ShowNormal1Click() {
    for (const auto& [attr, background] : FHilited)
        attr->SetBackground(background);
    FHilited.clear();
    if (FAdapter) FAdapter->rehighlight();
    if (ShowNormal1 != nullptr) ShowNormal1->setEnabled(false);
}

TModernEditorFrame::~TModernEditorFrame() {
    // The adapter works on both the highlighter and the control's document, so it goes first,
    // while both still exist.
    FAdapter.reset();
}

void TModernEditorFrame::Initialise(bool MainEditor) {
    FMainEditor = MainEditor;
    HLHighlighter = std::make_unique<TSynSampleSyn>();
    HLHighlighter->closedBrackets = false;
    FAdapter = std::make_unique<vclui::TSynHighlighterAdapter>(HLHighlighter.get(), FSynEdit->document());
    TEditorDocument::Initialise(MainEditor);
}

bool TModernEditorFrame::Closing(bool ShowCancel) {
    // True means the frame may close. Unchanged text closes without a question, "No" closes and
    // drops the changes, and any answer other than Yes or No keeps the frame open.
    if (!DocumentChanged()) return true;
    const std::string question = current_filename.empty() ? std::string("Save alterations to new file?")
                                                          : "Save alterations to " + current_filename + "?";
    switch (vcl::MessageDlg(question, vcl::mtConfirmation, ShowCancel ? vcl::mbYesNoCancel : vcl::mbYesNo)) {
    case vcl::mrYes:
        // A cancelled name or a failed write keeps the text.
        return Save();
    case vcl::mrNo:
        return true;
    default:
        return false;
    }
}

bool TModernEditorFrame::SaveUnnamed() {
    return !SaveAs().empty();
}

void TModernEditorFrame::RefreshCaption() {
    updateLineInfo(-1);
}

int32_t TModernEditorFrame::getCurrentLine() {
    return FSynEdit->CaretLine() + 1;
}

void TModernEditorFrame::setCurrentLine(int32_t Line) {
    // The caret needs an existing row, so Line is limited to the text: with 10 lines, 25 lands on
    // row 10 and 0 on row 1.
    const int32_t row = std::clamp(Line, 1, std::max(1, FSynEdit->LineCount()));
    FSynEdit->SetSelStart(FSynEdit->LineIndex(row - 1));
    FSynEdit->ensureCursorVisible();
    if (isVisible()) FSynEdit->setFocus();
    // Takes Line as given, not the limited row. Rewind passes 0, which leaves the caret on row 1
    // with no line counted as read.
    currentLineNumber = Line;
}

void TModernEditorFrame::SetTurbo(bool Value) {
    FTurbo = Value;
    LinesPanel->setVisible(Value);
    FSynEdit->setVisible(!Value);
    StatusBar1->setVisible(!Value);
}

void TModernEditorFrame::SetHighlightLineNumber(int32_t Row) {
    FSynEdit->highlightLineNumber = Row;
    FSynEdit->viewport()->update();
}

void TModernEditorFrame::updateLineInfo(int32_t Line) {
    if (Line < 0) Line = getCurrentLine();
    // The total is left as it was while changing is set, and nothing is written to the status line
    // during formatting.
    if (!changing) NumberOfLines = static_cast<uint32_t>(FSynEdit->LineCount());
    if (!FormattingInProgress)
        StatusBar1->showMessage(
            QString::fromStdString("Line: " + std::to_string(Line) + " / " + std::to_string(NumberOfLines) +
                                   ", Column: " + std::to_string(FSynEdit->CaretColumn() + 1)));
}

void TModernEditorFrame::CaretMoved() {
    updateLineInfo(-1);
    // The drawing counts lines from 0, as the classic window hands them over.
    if (OnHiliteOutput) OnHiliteOutput(FSynEdit, getCurrentLine() - 1);
}

void TModernEditorFrame::TextChanged() {
    changed = true;
    TEditorDocument::TextChanged();
}

bool TModernEditorFrame::DocumentChanged() const {
    // Both flags are needed: changed is set at every text change and cleared by DocumentSaved, but
    // undoing does not reset it, so the control's own Modified state has the last word.
    return changed && FSynEdit->Modified();
}

void TModernEditorFrame::DocumentSaved() {
    changed = false;
}

// ---- The holder ----------------------------------------------------------------------------------------

TfrmModernEditorHolder::TfrmModernEditorHolder(QWidget* owner) {
    setObjectName("frmModernEditorHolder");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pgcEditorFrames = new QTabWidget(this);
    pgcEditorFrames->setObjectName("pgcEditorFrames");
    btnClose = new QPushButton("Close", pgcEditorFrames);
    btnClose->setObjectName("btnClose");
    pgcEditorFrames->setCornerWidget(btnClose, Qt::TopRightCorner);
    layout->addWidget(pgcEditorFrames);
    resize(640, 480);
    FFrame = vclui::ShowMDIChild(this, owner, vclui::biNone);
}

TfrmModernEditorHolder::~TfrmModernEditorHolder() = default;

void TfrmModernEditorHolder::SetTurbo(bool Value) {
    // A repeated value must not reach TurboResize again; the stored height and width have to last
    // from switching on to switching off.
    if (Value == FTurbo) return;
    FTurbo = Value;
    TurboResize(FFrame, Value, StoredHeight, StoredWidth);
}
