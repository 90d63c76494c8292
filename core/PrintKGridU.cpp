/*
 * Lays string grids out as pages and either keeps the pages for a preview or sends them to the
 * printer one by one. RenderPages does the layout for both: it scales each grid to the page, fits
 * the font, breaks the rows over pages and hands each finished page to a sink, or to the shared
 * list from Pages() when there is none. Pages are recorded as pictures in printer pixels, so the
 * preview only has to scale them while painting. Because messages are processed between pages,
 * user input can arrive in the middle of rendering, and the guards in the preview and in PrintGrid
 * depend on that.
 */
#include "core/PrintKGridU.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

#include "core/kstrgrid.h"
#include "platform/app/Application.h"
#include "platform/app/Dialogs.h"
#include "platform/rtl/NumberText.h"
#include "platform/ui/Printers.h"

using namespace vclui;

std::string PageStr = "Page";

namespace {

int32_t R(double v) {
    return static_cast<int32_t>(vcl::Round(v));
}

// Where finished pages go: into Pages(), or straight to a consumer (the printer) that lets each go
// once it is drawn, so printing needs memory for one page at any page count.
using TPageSink = std::function<void(const TPage& page)>;

// The page currently drawn on: a canvas recording into the page's picture.
class TPageWriter {
public:
    TPageWriter(const TRect& inRect, int ppi, TPageSink sink)
        : FInRect(inRect), FPpi(ppi), FSink(std::move(sink)) {}

    // Ends the page before it, so a reference returned earlier is dead after this call and the
    // caller must switch to the new one. The page starts at 0,0 whatever the origin of the
    // rectangle, and its canvas knows nothing of the font used before.
    TCanvas& NewPage() {
        Finish();
        ++FCount;
        FPage = std::make_unique<TPage>();
        FPage->Bounds = {0, 0, FInRect.Width(), FInRect.Height()};
        FPage->Picture.setBoundingRect(QRect(0, 0, FInRect.Width(), FInRect.Height()));
        FCanvas = std::make_unique<TCanvas>(FPage->Picture, FPpi);
        FCanvas->SetBrushClear(true);
        // Lines grow with resolution: 600 dots per inch give a pen of 3, while 96 would give 0 and
        // is raised to 1.
        FCanvas->SetPenWidth(std::max(1, FPpi / 200));
        return *FCanvas;
    }
    void Finish() {
        if (!FPage) return;
        // The canvas has to go first, because recording into the picture must end before anyone
        // plays it back or takes it over.
        FCanvas.reset();
        if (FSink)
            FSink(*FPage);
        else
            Pages().Adopt(std::move(FPage));
        FPage.reset();
    }
    // Pages begun so far: the number of the page being drawn.
    int32_t Count() const { return FCount; }

private:
    TRect FInRect;
    int FPpi;
    TPageSink FSink;
    std::unique_ptr<TPage> FPage;
    std::unique_ptr<TCanvas> FCanvas;
    int32_t FCount = 0;
};

// Measures of the current grid, shared by the drawing helpers. With a RowH of 20 and a Ratio of
// 1.33, Sf is 26.6 and S is 27. Positions advance by S, so rows and rules stay on whole pixels.
struct TGridLayout {
    TRect Inner;
    double Ratio = 1;
    int32_t RowH = 0;
    int32_t GridW = 0;
    int32_t S = 0; // one scaled row, rounded
    double Sf = 0; // one scaled row
    int32_t H = 0; // text height of the fitted font
};

void HRule(TCanvas& c, const TRect& inner, int32_t y) {
    c.MoveTo(inner.Left, y);
    c.LineTo(inner.Right, y);
}

void VRule(TCanvas& c, int32_t x, int32_t y, int32_t height) {
    c.MoveTo(x, y);
    c.LineTo(x, y + height);
}

void CenteredText(TCanvas& c, const TGridLayout& l, int32_t y, const std::string& text) {
    // Centres on the scaled table, not on the page. The two differ when a landscape page is
    // limited by height and the table is narrower than the inner area.
    c.TextOut(l.Inner.Left + R(l.GridW * l.Ratio / 2 - c.TextWidth(text) / 2.0), y, text);
}

// A row of cells at OffY: the rules left of each cell and the texts, then the closing rule.
void CellRow(TCanvas& c, const TGridLayout& l, int32_t offY, const std::vector<std::string>& texts,
             const std::vector<int32_t>& widths) {
    // Needs at least as many widths as texts. Each column edge is a sum of rounded widths, and
    // captions and data rows round alike, so their vertical rules line up from row to row.
    int32_t offX = 0;
    const int32_t y = l.Inner.Top + offY;
    for (size_t q = 0; q < texts.size(); ++q) {
        VRule(c, l.Inner.Left + offX, y, l.S);
        // Centres the text vertically: with Sf 26.6 and H 21 it starts 13 - 10 = 3 pixels below
        // the top of the row. The quarter of the text height keeps it off the rule on its left.
        c.TextOut(l.Inner.Left + offX + R(l.H / 4.0), y + R(l.Sf / 2) - l.H / 2, texts[q]);
        offX += R(widths[q] * l.Ratio);
    }
    VRule(c, l.Inner.Left + offX, y, l.S);
}

// The footer sits low on the page, but never above the free row a full page keeps under its table
// (on landscape pages a row is taller than the margin).
void Footer(TCanvas& c, const TGridLayout& l, const TRect& inRect, int32_t page) {
    // Take a page 1000 high whose inner area ends at 950. Rows of 20 with text 16 high give 952
    // against 932, so the footer lies in the margin. Rows of 40 with text 32 high give 904 against
    // 914, and the second value keeps it inside the free row.
    const int32_t y = std::max(inRect.Bottom - R(2.0 * l.RowH * l.Ratio + l.H / 2.0),
                               l.Inner.Bottom - l.S + (l.S - l.H) / 2);
    CenteredText(c, l, y, PageStr + " " + std::to_string(page));
}

void Header(TCanvas& c, const TGridLayout& l, int32_t& offY, const std::string& title,
            const std::vector<std::string>& captions, const std::vector<int32_t>& widths) {
    // Bold is set before the title is placed, because centring measures the text in the current
    // font.
    TFont bold = c.Font();
    bold.Style |= fsBold;
    c.SetFont(bold);
    if (!title.empty()) {
        // In the top margin where it is deep enough, never below the title's own row.
        const int32_t y =
            std::min(offY + R(2.0 * l.RowH * l.Ratio - l.H / 2.0), l.Inner.Top + offY + l.S - l.H);
        CenteredText(c, l, y, title);
        // Only the title moves offY. The caption row leaves it at its own top, since the row loop
        // adds S before drawing and so puts the first data row right under the captions.
        offY += l.S;
    }
    if (!captions.empty()) {
        HRule(c, l.Inner, l.Inner.Top + offY);
        CellRow(c, l, offY, captions, widths);
    }
    TFont regular = c.Font();
    regular.Style &= static_cast<TFontStyles>(~fsBold);
    c.SetFont(regular);
}

TRect InnerRect(const TRect& in) {
    const int32_t w = in.Width(), h = in.Height();
    // Landscape pages get a twentieth of the height on all four sides: 3000 by 2000 leaves 100
    // everywhere. Otherwise each direction uses its own twentieth, so 2000 by 3000 leaves 100 at
    // the sides and 150 at top and bottom.
    if (w > h) {
        const int32_t d = R(h / 20.0);
        return {in.Left + d, in.Top + d, in.Right - d, in.Bottom - d};
    }
    const int32_t dx = R(w / 20.0), dy = R(h / 20.0);
    return {in.Left + dx, in.Top + dy, in.Right - dx, in.Bottom - dy};
}

// Font size for which the text height comes to 80 % of a scaled row.
void FitFont(TCanvas& c, const TGridLayout& l) {
    TFont f = c.Font();
    const int32_t target = R(l.RowH * l.Ratio * 0.8);
    int32_t h = c.TextHeight("Grid");
    // Grows a small font until it reaches the target, or shrinks one that fills the row or more. A
    // height already between the target and S is left alone. The size limits end the loops even if
    // the measured height stops changing.
    if (h < l.S) {
        while (h < target && f.Size < 4000) {
            ++f.Size;
            c.SetFont(f);
            h = c.TextHeight("Grid");
        }
    } else {
        while (h > target && f.Size >= 4) {
            --f.Size;
            c.SetFont(f);
            h = c.TextHeight("Grid");
        }
    }
}

} // namespace

// The list owns the page, and the returned pointer stays good while the list grows, because the
// vector moves only the owning pointers.
TPage* TPages::AddBmp(const TRect& ARect) {
    auto page = std::make_unique<TPage>();
    page->Bounds = {0, 0, ARect.Width(), ARect.Height()};
    page->Picture.setBoundingRect(QRect(0, 0, ARect.Width(), ARect.Height()));
    FPages.push_back(std::move(page));
    return FPages.back().get();
}

void TPages::Adopt(std::unique_ptr<TPage> page) {
    FPages.push_back(std::move(page));
}

// Index counts from 0. Anything outside the list gives null, which lets the drawing code ask for a
// page before one exists.
TPage* TPages::GetBmp(int32_t Index) const {
    return Index >= 0 && Index < Count() ? FPages[Index].get() : nullptr;
}

// One list serves the whole program, so a new render without a sink replaces the pages of the
// previous one.
TPages& Pages() {
    static TPages pages;
    return pages;
}

bool IsPrinter() {
    return Printer().Available();
}

namespace {

void RenderPages(const TRect& InRect, const TGridList& Grids, const std::string& FileName, int pixelsPerInch,
                 const TPageSink& sink) {
    if (pixelsPerInch <= 0) pixelsPerInch = IsPrinter() ? Printer().YDpi() : 96;
    PageStr = "Page";
    // With a sink the shared list is left alone, so printing from an open preview does not empty
    // it.
    if (!sink) Pages().Clear();
    TPageWriter writer(InRect, pixelsPerInch, sink);
    // The first page is begun before the loop, and offY lives outside it, so a following grid
    // continues on the same page below the previous one.
    TCanvas* c = &writer.NewPage();
    int32_t offY = 0;
    TGridLayout l;
    for (TKStringGrid* grid : Grids) {
        TKGridColumnList& columns = grid->VisibleColumns();
        const std::string title = FileName + " - " + grid->Hint;
        std::vector<std::string> captions;
        std::vector<int32_t> widths;
        for (int32_t q = 0; q < columns.Count(); ++q) {
            captions.push_back(columns[q]->Caption().empty() ? "?" : columns[q]->Caption());
            widths.push_back(columns[q]->Width());
        }
        l.Inner = InnerRect(InRect);
        const int32_t RW = l.Inner.Width(), RH = l.Inner.Height();
        l.GridW = 0;
        for (int32_t w : widths)
            l.GridW += w;
        // The height of row 0 stands for all rows: data rows are drawn equally high even if the
        // grid's own heights differ.
        l.RowH = grid->RowHeights(0);
        int32_t gridH = grid->RowCount() * l.RowH;
        if (grid->RowCount() == 0) {
            gridH = 0;
            for (int32_t r = 0; r < grid->BaseRowCount(); ++r)
                gridH += grid->RowHeights(r);
        }
        const double byWidth = l.GridW > 0 ? static_cast<double>(RW) / l.GridW : 1.0;
        // An inner area of 4000 by 2000 with a grid of 1000 by 1000 gives 4 by width and 2 by
        // height, so 2 is taken. Title and captions are not part of gridH, so a grid fitted to the
        // height can still run on to a second page.
        const double byHeight = gridH > 0 ? static_cast<double>(RH) / gridH : byWidth;
        // A landscape page fits the rows to its height, but never lets the table run off its side.
        l.Ratio = RW < RH ? byWidth : std::min(byHeight, byWidth);
        l.Sf = l.RowH * l.Ratio;
        l.S = R(l.Sf);
        FitFont(*c, l);
        // Kept for later pages, whose new canvases do not carry the fitted font over.
        const TFont fitted = c->Font();
        l.H = c->TextHeight("Grid");
        Header(*c, l, offY, title, captions, widths);
        for (int32_t r = 0; r < grid->RowCount(); ++r) {
            // Here offY is the top of the last row drawn, so three rows are needed: that one, the
            // next one and a free one for the footer. With RH 100 and rows of 10, offY 70 still
            // passes and puts a row at 80 to 90. At 80 the sum is 110 and the page breaks.
            if (RH < offY + 3 * l.RowH * l.Ratio) {
                HRule(*c, l.Inner, l.Inner.Top + offY + l.S);
                Footer(*c, l, InRect, writer.Count());
                // The footer above has to be drawn before this call, which closes the old page.
                // The font and offY must then be reset before Header draws on the new one.
                c = &writer.NewPage();
                c->SetFont(fitted);
                offY = 0;
                vcl::ProcessMessages();
                Header(*c, l, offY, title, captions, widths);
            }
            offY += l.S;
            HRule(*c, l.Inner, l.Inner.Top + offY);
            std::vector<std::string> texts;
            for (int32_t q = 0; q < columns.Count(); ++q)
                texts.push_back(grid->Cells(q, r));
            CellRow(*c, l, offY, texts, widths);
        }
        // Moves from the top of the last row to its bottom, where the closing rule goes. For a
        // grid without rows this closes the caption row. Two more rows of space follow before the
        // next grid.
        offY += l.S;
        HRule(*c, l.Inner, l.Inner.Top + offY);
        offY += R(2.0 * l.RowH * l.Ratio);
    }
    // Page breaks draw the footer for earlier pages, so the last one gets it here. Finish must
    // follow, since destroying the writer does not pass the open page on.
    Footer(*c, l, InRect, writer.Count());
    writer.Finish();
}

} // namespace

void GetPages(const TRect& InRect, const TGridList& Grids, const std::string& FileName, int pixelsPerInch) {
    RenderPages(InRect, Grids, FileName, pixelsPerInch, {});
}

// Draws the recorded page unscaled from the top left corner. Page counts from 0, a missing page
// draws nothing, and the unnamed flag has no effect.
void CanvasPrint(TCanvas& Canvas, int32_t Page, bool) {
    TPage* page = Pages().GetBmp(Page);
    if (!page) return;
    Canvas.DrawPicture(0, 0, page->Picture);
    vcl::ProcessMessages();
}

// Fits the printer page's proportions into ARect, with 50 pixels taken off the side that leads. An
// area of 524 by 550 and a page of 4000 by 6000 give a height of 500, a width of 333, a left of 96
// and a top of 25.
void GetPBounds(const TRect& ARect, int32_t& ALeft, int32_t& ATop, int32_t& AWidth, int32_t& AHeight) {
    const int32_t W = ARect.Width(), H = ARect.Height();
    const double pw = Printer().PageWidth(), ph = Printer().PageHeight();
    if (ph < pw) {
        AWidth = W - 50;
        AHeight = R(AWidth / pw * ph);
    } else {
        AHeight = H - 50;
        AWidth = R(AHeight / ph * pw);
    }
    ALeft = W / 2 - AWidth / 2;
    ATop = H / 2 - AHeight / 2;
}

void DrawImage(TCanvas& Canvas, const TRect& DestRect, const QImage& ABitmap) {
    Canvas.StretchDraw(DestRect, ABitmap);
}

void PrintGrid(const TGridList& Grids, const std::string& FileName) {
    // Events run between pages; a second Print pressed meanwhile waits for the first job to end.
    if (Grids.empty() || !IsPrinter() || Printer().Printing()) return;
    TPrintDialog dialog;
    if (!dialog.Execute()) return;
    TPrinter& printer = Printer();
    printer.Title = FileName.empty() ? "Printing KString Grid" : FileName;
    if (!printer.BeginDoc()) {
        vcl::MessageDlg("The printer could not start printing.", vcl::mtError, {vcl::mbOK});
        return;
    }
    // Each page goes to the printer as soon as it is rendered.
    bool first = true;
    try {
        RenderPages({0, 0, printer.PageWidth(), printer.PageHeight()}, Grids, FileName, printer.YDpi(),
                    [&](const TPage& page) {
                        if (!first) printer.NewPage();
                        first = false;
                        vcl::ProcessMessages();
                        printer.Canvas().DrawPicture(0, 0, page.Picture);
                    });
    } catch (...) {
        // Cancels the job before passing the error on, because the EndDoc below is reached only
        // when all pages were rendered.
        printer.Abort();
        throw;
    }
    printer.EndDoc();
}

void PrintPreview(const TGridList& Grids, const std::string& FileName) {
    if (Grids.empty() || !IsPrinter()) return;
    TPagePreview preview(nullptr, FileName, Grids);
    preview.exec();
}

// ---- TPagePreview ----------------------------------------------------------------------------------

namespace {

class TPaintBox : public QWidget {
public:
    TPaintBox(TPagePreview& owner, QWidget* parent) : QWidget(parent), FOwner(owner) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Qt does not support exceptions leaving an event handler, so a failure is shown as text
        // in the widget.
        try {
            FOwner.PaintBoxPaint(painter);
        } catch (const std::exception& e) {
            painter.fillRect(rect(), Qt::white);
            painter.drawText(rect(), Qt::AlignCenter, QString::fromStdString(e.what()));
        }
    }

private:
    TPagePreview& FOwner;
};

} // namespace

TPagePreview::TPagePreview(QWidget* AOwner, const std::string& FileName, const TGridList& Grids)
    : QDialog(AOwner), FGrids(Grids), FFileName(FileName) {
    PageStr = "Page";
    setWindowTitle(QStringLiteral("Print preview"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    resize(524, 584);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    PanelTop = new QWidget(this);
    auto* top = new QHBoxLayout(PanelTop);
    BtnPrev = new QPushButton(QStringLiteral("Prev"), PanelTop);
    BtnNext = new QPushButton(QStringLiteral("Next"), PanelTop);
    LPage = new QLabel(QStringLiteral("Page : 1"), PanelTop);
    BtnPrint = new QPushButton(QStringLiteral("Print"), PanelTop);
    BtnClose = new QPushButton(QStringLiteral("Close"), PanelTop);
    for (QWidget* w : std::initializer_list<QWidget*>{BtnPrev, BtnNext, LPage, BtnPrint, BtnClose})
        top->addWidget(w);
    top->addStretch();
    PanelMain = new QWidget(this);
    PanelMain->setAutoFillBackground(true);
    PanelMain->setPalette(pal);
    auto* main = new QVBoxLayout(PanelMain);
    main->setContentsMargins(0, 0, 0, 0);
    PaintBox = new TPaintBox(*this, PanelMain);
    main->addWidget(PaintBox);
    layout->addWidget(PanelTop);
    layout->addWidget(PanelMain, 1);

    connect(BtnPrev, &QPushButton::clicked, this, [this] { BtnPrevClick(); });
    connect(BtnNext, &QPushButton::clicked, this, [this] { BtnNextClick(); });
    connect(BtnPrint, &QPushButton::clicked, this, [this] { BtnPrintClick(); });
    connect(BtnClose, &QPushButton::clicked, this, [this] { reject(); });
    BtnPrev->setEnabled(false);
}

void TPagePreview::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (QScreen* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
    if (!FRendered) {
        // Set before rendering, because GetPages processes messages and a second show event in the
        // meantime must not start another pass. Hiding and showing the window later reuses the
        // pages.
        FRendered = true;
        try {
            GetPages({0, 0, Printer().PageWidth(), Printer().PageHeight()}, FGrids, FFileName,
                     Printer().YDpi());
        } catch (const std::exception& e) {
            vcl::MessageDlg(e.what(), vcl::mtError, {vcl::mbOK});
        }
        // Also runs after a failed render, so label and buttons match whatever pages were
        // recorded.
        Page = 0;
        ShowPageLabel();
        PaintBox->update();
    }
}

// Page counts from 0 and the label from 1. Of three pages, Page 1 reads "Page : 2" with both
// buttons enabled. With no pages, 0 < -1 fails and both are disabled.
void TPagePreview::ShowPageLabel() {
    LPage->setText(QString::fromStdString(PageStr + " : " + std::to_string(Page + 1)));
    BtnNext->setEnabled(Page < Pages().Count() - 1);
    BtnPrev->setEnabled(Page > 0);
}

void TPagePreview::PaintBoxPaint(QPainter& painter) {
    TCanvas canvas(painter, PaintBox->logicalDpiY());
    const TRect client{0, 0, PaintBox->width(), PaintBox->height()};
    canvas.SetBrushColor(clWhite);
    canvas.FillRect(client);
    TRect r = client;
    r.Bottom += PaintBox->y();
    int32_t left = 0, top = 0, width = 0, height = 0;
    GetPBounds(r, left, top, width, height);
    canvas.SetBrushColor(clBlack);
    // The shadow is painted first, 10 pixels down and right. The white sheet then covers all but a
    // strip at its right and bottom edges.
    canvas.FillRect({left + 10, top + 10, left + width + 10, top + height + 10});
    canvas.SetBrushColor(clWhite);
    canvas.SetPenColor(clBlack);
    canvas.Rectangle({left - 1, top - 1, left + width + 1, top + height + 1});
    // The recorded page is drawn scaled into its place: no page-sized bitmap is needed, and no
    // events run inside the paint.
    if (TPage* page = Pages().GetBmp(Page); page && page->Bounds.Width() > 0) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        // The clip is set before translate and scale, so it is in widget pixels and keeps the
        // drawing within the sheet. The canvas draws through this same painter, so the scaling
        // applies to it: a page 4000 wide shown at 333 is reduced to about a twelfth.
        painter.setClipRect(QRect(left, top, width, height));
        painter.translate(left, top);
        painter.scale(static_cast<double>(width) / page->Bounds.Width(),
                      static_cast<double>(height) / page->Bounds.Height());
        canvas.DrawPicture(0, 0, page->Picture);
        painter.restore();
    }
    // Repeated here because pages are added while rendering runs, and a repaint in between can
    // find a higher count.
    BtnNext->setEnabled(Page < Pages().Count() - 1);
    BtnPrev->setEnabled(Page > 0);
}

void TPagePreview::BtnPrevClick() {
    // The check holds even if the button's state lags behind, so Page does not drop below 0.
    if (Page <= 0) return;
    --Page;
    ShowPageLabel();
    PaintBox->update();
}

void TPagePreview::BtnNextClick() {
    // Keeps Page at or below the last index. With an empty list the limit is -1, so the click does
    // nothing.
    if (Page >= Pages().Count() - 1) return;
    ++Page;
    ShowPageLabel();
    PaintBox->update();
}

void TPagePreview::BtnPrintClick() {
    // Printing renders the pages again at printer size, straight to the printer; the preview keeps its own.
    PrintGrid(FGrids, FFileName);
}
