// Grid printing: typed-column string grids rendered as ruled tables onto pages, a title line per
// grid and a page number per page; printed after the print dialog (PrintGrid) or shown page by page
// in a modal preview (PrintPreview, TPagePreview). Pages are kept as recorded drawing commands at
// printer resolution, so a page costs kilobytes, not a printer-sized bitmap.
#pragma once

#include <QDialog>
#include <QPicture>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Canvas.h"

class QLabel;
class QPushButton;
class TKStringGrid;

// One rendered page: its drawing commands and its size in device pixels.
struct TPage {
    QPicture Picture;
    vclui::TRect Bounds;
};

// The rendered pages; owns them.
class TPages {
public:
    // Adds a page of ARect's width and height.
    TPage* AddBmp(const vclui::TRect& ARect);
    // Adds a rendered page.
    void Adopt(std::unique_ptr<TPage> page);
    // The page, or none for an index outside the list.
    TPage* GetBmp(int32_t Index) const;
    int32_t Count() const { return static_cast<int32_t>(FPages.size()); }
    void Clear() { FPages.clear(); }

private:
    std::vector<std::unique_ptr<TPage>> FPages;
};

// The pages of the last rendering, kept for the whole run.
TPages& Pages();
// The word before a page number.
extern std::string PageStr;

using TGridList = std::vector<TKStringGrid*>;

// True when a printer is known and its page size can be read.
bool IsPrinter();
// The print dialog, then every grid printed, each page sent to the printer as soon as it is rendered;
// nothing without grids or a printer, or when cancelled.
void PrintGrid(const TGridList& Grids, const std::string& FileName);
// The modal preview of the grids at printer page size; nothing without grids or a printer.
void PrintPreview(const TGridList& Grids, const std::string& FileName);
// Renders the grids into Pages() for pages of InRect's size; pixelsPerInch scales the fonts (0: the
// printer's resolution). Only visible columns print, in display order.
void GetPages(const vclui::TRect& InRect, const TGridList& Grids, const std::string& FileName,
              int pixelsPerInch = 0);
// Draws page Page at (0, 0) of Canvas, then lets waiting events run; other numbers draw nothing.
void CanvasPrint(vclui::TCanvas& Canvas, int32_t Page, bool Printing);
// A page of the printer's proportions centred in ARect, 50 pixels smaller than its longer fit.
void GetPBounds(const vclui::TRect& ARect, int32_t& ALeft, int32_t& ATop, int32_t& AWidth, int32_t& AHeight);
// Stretches an image into DestRect, smoothly.
void DrawImage(vclui::TCanvas& Canvas, const vclui::TRect& DestRect, const QImage& ABitmap);

class TPagePreview : public QDialog {
    Q_OBJECT
public:
    TPagePreview(QWidget* AOwner, const std::string& FileName, const TGridList& Grids);

    QPushButton* BtnPrev = nullptr;
    QPushButton* BtnNext = nullptr;
    QLabel* LPage = nullptr;
    QPushButton* BtnPrint = nullptr;
    QPushButton* BtnClose = nullptr;
    QWidget* PanelTop = nullptr;
    QWidget* PanelMain = nullptr;
    QWidget* PaintBox = nullptr;
    // The page shown, from 0.
    int32_t Page = 0;

    void BtnPrevClick();
    void BtnNextClick();
    void BtnPrintClick();
    void PaintBoxPaint(QPainter& painter);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowPageLabel();

    TGridList FGrids;
    std::string FFileName;
    bool FRendered = false;
};
