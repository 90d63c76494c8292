/*
 * Runs a child window with read-only text above a tool table, a progress bar and a two-part status
 * line. The constructor builds the widgets, has the form placed in a frame, empties it and shows
 * it. Text then arrives through AppendHeader and tools through AddToolDef, with ToolCount deciding
 * when the table grows. Column widths are rescaled from their current values, so the proportions
 * set at construction carry on.
 */
#include "interpreter/EdgeCamForm.h"

#include "platform/ui/ChildWindows.h"

#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int kWidth = 337;
constexpr int kHeight = 302;
constexpr int kGridHeight = 121;

} // namespace

TEdgeCamForm::TEdgeCamForm(QWidget* owner) {
    setObjectName(QStringLiteral("EdgeCamForm"));
    resize(kWidth, kHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Splitter = new QSplitter(Qt::Vertical, this);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Splitter->setHandleWidth(3);
    HeaderMemo = new QPlainTextEdit(Splitter);
    HeaderMemo->setObjectName(QStringLiteral("HeaderMemo"));
    HeaderMemo->setReadOnly(true);
    HeaderMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    HeaderMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    HeaderMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ToolGrid = new QTableWidget(1, 4, Splitter);
    ToolGrid->setObjectName(QStringLiteral("ToolGrid"));
    ToolGrid->setHorizontalHeaderLabels({"Tool No.", "Type", "Diameter", "Length"});
    ToolGrid->verticalHeader()->hide();
    ToolGrid->verticalHeader()->setDefaultSectionSize(20);
    ToolGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ToolGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The proportions 15 : 45 : 30 : 30; ResizeCols scales them to the grid.
    ToolGrid->horizontalHeader()->setMinimumSectionSize(10);
    const int widths[] = {15, 45, 30, 30};
    for (int c = 0; c < 4; ++c)
        ToolGrid->setColumnWidth(c, widths[c]);
    // addWidget puts a widget last in the splitter, so this order keeps the text above the table
    // and matches the order of the sizes below.
    Splitter->addWidget(HeaderMemo);
    Splitter->addWidget(ToolGrid);
    // The text gets 302 - 121 - 16 - 20 = 145 pixels, after the table, the progress bar and the
    // status line.
    Splitter->setSizes({kHeight - kGridHeight - 16 - 20, kGridHeight});
    // Dragging the handle does not resize the form, so resizeEvent would not see it.
    connect(Splitter, &QSplitter::splitterMoved, this, [this] { ResizeCols(); });
    layout->addWidget(Splitter, 1);

    ProgBar = new QProgressBar(this);
    ProgBar->setObjectName(QStringLiteral("ProgBar"));
    ProgBar->setFixedHeight(16);
    ProgBar->setTextVisible(false);
    ProgBar->setRange(0, 100);
    ProgBar->setValue(0);
    layout->addWidget(ProgBar);

    LineStatus = new QStatusBar(this);
    LineStatus->setObjectName(QStringLiteral("LineStatus"));
    LineStatus->setSizeGripEnabled(false);
    Panel0 = new QLabel(LineStatus);
    Panel0->setFixedWidth(150);
    Panel1 = new QLabel(LineStatus);
    Panel1->setMinimumWidth(0);
    Panel1->setMaximumWidth(500);
    LineStatus->addWidget(Panel0);
    LineStatus->addWidget(Panel1, 1);
    layout->addWidget(LineStatus);

    // Must precede SetCaption, which passes FFrame on.
    FFrame = PlaceChildWindow(this, owner);
    SetCaption("EdgeCAM Input");
    ResizeCols();
    Reset();
    FFrame->show();
    show();
}

void TEdgeCamForm::SetCaption(const std::string& Caption) {
    SetChildWindowCaption(this, FFrame, QString::fromStdString(Caption));
}

void TEdgeCamForm::Release() {
    // The form goes with its frame, so no member may be used afterwards.
    delete FFrame;
}

void TEdgeCamForm::Reset() {
    ToolGrid->clearContents();
    // One blank row stays while ToolCount is 0, and the first tool fills it instead of adding a
    // row.
    ToolGrid->setRowCount(1);
    ToolCount = 0;
    HeaderMemo->clear();
}

void TEdgeCamForm::AddToolDef(const std::string& ToolNo, const std::string& ToolType,
                              const std::string& TDiameter, const std::string& TLength) {
    ++ToolCount;
    // The first tool finds one row and writes row 0; the second raises the count to 2, adds a row
    // and writes row 1.
    if (ToolGrid->rowCount() < ToolCount) ToolGrid->setRowCount(ToolCount);
    const int row = ToolGrid->rowCount() - 1;
    const std::string* texts[] = {&ToolNo, &ToolType, &TDiameter, &TLength};
    for (int c = 0; c < 4; ++c) {
        QTableWidgetItem* item = ToolGrid->item(row, c);
        // Text already in a cell is kept.
        if (item != nullptr && !item->text().isEmpty()) continue;
        ToolGrid->setItem(row, c, new QTableWidgetItem(QString::fromStdString(*texts[c])));
    }
    ResizeCols();
    ToolGrid->viewport()->update();
}

void TEdgeCamForm::ResizeCols() {
    int total = 0;
    for (int c = 0; c < ToolGrid->columnCount(); ++c)
        total += ToolGrid->columnWidth(c);
    // Guards the division below.
    if (total <= 0) return;
    const int client = ToolGrid->viewport()->width() - 5;
    if (client <= 0) return;
    std::vector<int> widths;
    // Dividing as double keeps the fraction: 15, 45, 30 and 30 in 240 pixels become 30, 90, 60 and
    // 60. Rounding can add two pixels at most, within the five held back above.
    for (int c = 0; c < ToolGrid->columnCount(); ++c)
        widths.push_back(static_cast<int>(std::lround(double(ToolGrid->columnWidth(c)) / total * client)));
    // A column at zero width would stay zero in every later rescaling.
    for (int c = 0; c < ToolGrid->columnCount(); ++c)
        ToolGrid->setColumnWidth(c, std::max(1, widths[static_cast<size_t>(c)]));
}

void TEdgeCamForm::ScrollHorzToEnd() {
    // Moves the vertical bar, so the view jumps to the bottom.
    QScrollBar* bar = HeaderMemo->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void TEdgeCamForm::AppendHeader(const std::string& Line) {
    HeaderMemo->appendPlainText(QString::fromStdString(Line));
}

void TEdgeCamForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ResizeCols();
}
