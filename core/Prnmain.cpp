/*
 * Places text and boxes given in inches from the paper's corner by turning them into printer
 * pixels, taking off the gutters and drawing on the canvas. Start comes first, because it reads
 * the printer's measurements and clears the header, footer and page number; the settings follow,
 * then the writing, and Quit or Abort ends the job. The Write methods get their height from LineY,
 * which moves LastYPosition and may call NewPage, and NewPage stamps the page being left. Without
 * a canvas nothing is drawn and text widths are 0, but positions and the page count still advance.
 */
#include "core/Prnmain.h"

#include <algorithm>

#include "platform/rtl/NumberText.h"
#include "platform/ui/Printers.h"

using namespace vclui;

namespace {

int32_t R(double v) {
    return static_cast<int32_t>(vcl::Round(v));
}

// Longer texts and font names are cut to these lengths without notice when a setting is stored.
constexpr size_t kTextLimit = 240;
constexpr size_t kFontNameLimit = 80;
constexpr size_t kCurrentFontNameLimit = 30;

TColor Grey(int32_t level) {
    // Clamped before narrowing to a byte, so a level of 300 gives white (255) instead of wrapping
    // round to 44.
    const auto s = static_cast<uint8_t>(std::clamp(level, 0, 255));
    return RGB(s, s, s);
}

} // namespace

// ---- Job -------------------------------------------------------------------------------------------

void TPrintObject::Start() {
    if (FReal) {
        Printer().BeginDoc();
        // The printer's canvas is taken only once the job is running; if BeginDoc did not start
        // one, FCanvas keeps its earlier value.
        if (Printer().Printing()) FCanvas = &Printer().Canvas();
    }
    FPages = 1;
    AutoPaging = true;
    // Runs after the canvas is chosen, since the text metrics come from it, and before the margins
    // are set, since they copy the gutters found here.
    CalculateMeasurements();
    PageNumber.Text.clear();
    // Assigned outright, because CalculateMeasurements only ever raises margins and those of an
    // earlier job would otherwise stay.
    LeftMargin = GutterLeft;
    RightMargin = GutterRight;
    TopMargin = GutterTop;
    BottomMargin = GutterBottom;
    // An empty text is what switches a line off, so the remaining fields can keep their old
    // values.
    for (TPrintLine& l : Header)
        l.Text.clear();
    for (TPrintLine& l : Footer)
        l.Text.clear();
    HeaderCoordinates.Boxed = false;
    HeaderCoordinates.Shading = 0;
    FooterCoordinates.Boxed = false;
    FooterCoordinates.Shading = 0;
    CurrentTab = 0;
    // The detail area and the columns are not reset here. SetDetailTopBottom has to run before
    // flowing lines are written: with DetailBottom still 0 and paging on, each of them would start
    // a new page.
    LastYPosition = 0;
}

void TPrintObject::NewPage() {
    // The header, footer and number are drawn while the old page is still current, and before
    // FPages grows, so the number is that of the page being left.
    WriteHeader();
    WriteFooter();
    WritePageNumber();
    // Set after the stamping, which moves LastYPosition itself. One line above DetailTop makes the
    // next flowing line land exactly on DetailTop.
    LastYPosition = DetailTop - GetLineHeightInches();
    ++FPages;
    if (FReal) Printer().NewPage();
}

void TPrintObject::Quit() {
    // The last page is not left through NewPage, so it gets its header, footer and number here,
    // before the document is closed.
    WriteHeader();
    WriteFooter();
    WritePageNumber();
    if (FReal) {
        Printer().EndDoc();
        // The canvas belongs to the printer's job and is dropped with it; a canvas supplied by the
        // caller (FReal false) is left in place.
        FCanvas = nullptr;
    }
}

void TPrintObject::Abort() {
    // Unlike Quit, the current page is not stamped, as the job is being thrown away.
    if (FReal) {
        Printer().Abort();
        FCanvas = nullptr;
    }
}

void TPrintObject::CalculateMeasurements() {
    // Line heights follow the font selected at this moment, so this method has to run again after
    // each font change.
    if (FCanvas) TextMetrics = FCanvas->TextMetrics();
    TPrinter& p = Printer();
    // At least 1, because the page size in inches is found by dividing by these values.
    PixelsPerInchHorizontal = std::max(1, p.XDpi());
    PixelsPerInchVertical = std::max(1, p.YDpi());
    GutterLeft = p.OffsetX();
    GutterTop = p.OffsetY();
    TotalPageWidthPixels = p.PhysicalWidth();
    TotalPageHeightPixels = p.PhysicalHeight();
    TotalPageWidthInches = static_cast<float>(TotalPageWidthPixels) / PixelsPerInchHorizontal;
    TotalPageHeightInches = static_cast<float>(TotalPageHeightPixels) / PixelsPerInchVertical;
    // The far gutters are what remains of the paper: 5100 pixels wide with an offset of 75 and a
    // printable width of 4950 leaves 75 on the right.
    GutterRight = TotalPageWidthPixels - GutterLeft - p.PageWidth();
    GutterBottom = TotalPageHeightPixels - GutterTop - p.PageHeight();
    // Margins are only raised to the gutters, so values from SetMargins survive the calls made on
    // font changes.
    LeftMargin = std::max(LeftMargin, GutterLeft);
    RightMargin = std::max(RightMargin, GutterRight);
    TopMargin = std::max(TopMargin, GutterTop);
    BottomMargin = std::max(BottomMargin, GutterBottom);
}

void TPrintObject::SetMargins(float Top, float Bottom, float Left, float Right) {
    const float gl = PixelsToInchesHorizontal(GutterLeft), gr = PixelsToInchesHorizontal(GutterRight);
    const float gt = PixelsToInchesVertical(GutterTop), gb = PixelsToInchesVertical(GutterBottom);
    // The pair is tested before the single values: on paper 8.5 inches wide, 5 left and 4 right
    // make 9, so both fall back to the gutters, not just one.
    if (Left + Right >= TotalPageWidthInches) {
        Left = gl;
        Right = gr;
    }
    if (Left <= 0) Left = gl;
    if (Right <= 0) Right = gr;
    if (Top + Bottom >= TotalPageHeightInches) {
        Top = gt;
        Bottom = gb;
    }
    if (Top <= 0) Top = gt;
    if (Bottom <= 0) Bottom = gb;
    // A margin that is positive but smaller than the gutter is raised to it.
    LeftMargin = std::max(InchesToPixelsHorizontal(Left), GutterLeft);
    RightMargin = std::max(InchesToPixelsHorizontal(Right), GutterRight);
    TopMargin = std::max(InchesToPixelsVertical(Top), GutterTop);
    BottomMargin = std::max(InchesToPixelsVertical(Bottom), GutterBottom);
}

void TPrintObject::SetOrientation(int32_t Orient) {
    // 1 means landscape and any other value portrait. The measurements are read again afterwards
    // because page size and gutters depend on the orientation.
    if (FReal) Printer().SetOrientation(Orient == 1 ? poLandscape : poPortrait);
    CalculateMeasurements();
}

// ---- Fonts -----------------------------------------------------------------------------------------

void TPrintObject::SetFontInformation(const std::string& Name, int32_t Size, TFontStyles Style) {
    if (FCanvas) {
        // The current font is copied and changed, so that properties other than name, size and
        // style are kept.
        TFont f = FCanvas->Font();
        f.Name = Name;
        f.Size = Size;
        f.Style = Style;
        FCanvas->SetFont(f);
    }
    CalculateMeasurements();
}

std::string TPrintObject::GetFontName() const {
    return FCanvas ? FCanvas->Font().Name : "";
}

int32_t TPrintObject::GetFontSize() const {
    return FCanvas ? FCanvas->Font().Size : 0;
}

// There is one slot, not a stack: a second save before the restore overwrites the first.
void TPrintObject::SaveCurrentFont() {
    CurrentFontName = GetFontName().substr(0, kCurrentFontNameLimit);
    CurrentFontSize = GetFontSize();
    CurrentFontStyle = FCanvas ? FCanvas->Font().Style : 0;
}

void TPrintObject::RestoreCurrentFont() {
    SetFontInformation(CurrentFontName, CurrentFontSize, CurrentFontStyle);
}

// ---- Settings --------------------------------------------------------------------------------------

void TPrintObject::SetLine(std::array<TPrintLine, 5>& lines, int32_t Line, float YPosition,
                           const std::string& Text, int32_t Alignment, const std::string& FontName,
                           int32_t FontSize, TFontStyles FontStyle) {
    // Lines count from 1; a number outside 1 to 5 is ignored and changes nothing.
    if (Line < 1 || Line > 5) return;
    TPrintLine& l = lines[Line - 1];
    l.Text = Text.substr(0, kTextLimit);
    l.YPosition = YPosition;
    l.Alignment = Alignment;
    l.FontName = FontName.substr(0, kFontNameLimit);
    l.FontSize = FontSize;
    l.FontStyle = FontStyle;
}

void TPrintObject::SetHeaderInformation(int32_t Line, float YPosition, const std::string& Text,
                                        int32_t Alignment, const std::string& FontName, int32_t FontSize,
                                        TFontStyles FontStyle) {
    SetLine(Header, Line, YPosition, Text, Alignment, FontName, FontSize, FontStyle);
}

void TPrintObject::SetFooterInformation(int32_t Line, float YPosition, const std::string& Text,
                                        int32_t Alignment, const std::string& FontName, int32_t FontSize,
                                        TFontStyles FontStyle) {
    SetLine(Footer, Line, YPosition, Text, Alignment, FontName, FontSize, FontStyle);
}

void TPrintObject::SetHeaderDimensions(float XTop, float YTop, float XBottom, float YBottom, bool Boxed,
                                       int32_t LineWidth, int32_t Shading) {
    // The structure holds Shading before LineWidth, the reverse of the parameter order, so these
    // two must stay swapped here.
    HeaderCoordinates = {
        XTop, YTop, XBottom, YBottom, Boxed, static_cast<int16_t>(Shading), static_cast<int16_t>(LineWidth)};
}

void TPrintObject::SetFooterDimensions(float XTop, float YTop, float XBottom, float YBottom, bool Boxed,
                                       int32_t LineWidth, int32_t Shading) {
    FooterCoordinates = {
        XTop, YTop, XBottom, YBottom, Boxed, static_cast<int16_t>(Shading), static_cast<int16_t>(LineWidth)};
}

void TPrintObject::SetPageNumberInformation(float YPosition, const std::string& Text, int32_t Alignment,
                                            const std::string& FontName, int32_t FontSize,
                                            TFontStyles FontStyle) {
    PageNumber.YPosition = YPosition;
    // Stored as a format; the number is filled in for each page when WritePageNumber runs.
    PageNumber.Text = Text.substr(0, kTextLimit);
    PageNumber.Alignment = static_cast<int16_t>(Alignment);
    PageNumber.FontName = FontName.substr(0, kFontNameLimit);
    PageNumber.FontSize = static_cast<int16_t>(FontSize);
    PageNumber.FontStyle = FontStyle;
}

void TPrintObject::SetDetailTopBottom(float Top, float Bottom) {
    DetailTop = Top;
    DetailBottom = Bottom;
    // Uses the line height of the current font, so the detail font should be chosen first. With
    // Top at 1.0 and lines of 0.25 this gives 0.75, and the first flowing line is written at 1.0.
    LastYPosition = Top - GetLineHeightInches();
}

void TPrintObject::NextLine() {
    // Only moves the position, without a page check; a break comes with the next flowing line that
    // no longer fits.
    LastYPosition += GetLineHeightInches();
}

void TPrintObject::NewLines(int32_t Number) {
    for (int32_t i = 0; i < Number; ++i)
        NextLine();
}

void TPrintObject::SetLineWidth(int32_t Width) {
    if (FCanvas) FCanvas->SetPenWidth(Width);
}

int32_t TPrintObject::GetLineWidth() const {
    return FCanvas ? FCanvas->PenWidth() : 0;
}

void TPrintObject::CreateColumn(int32_t Number, float XPosition, float Length) {
    if (Number < 1 || Number > 20) return;
    ColumnInformation[Number - 1] = {XPosition, Length};
}

const TPrintColumn* TPrintObject::Column(int32_t Number) const {
    // Columns count from 1. Callers treat a null result as an unknown column and draw nothing.
    return Number >= 1 && Number <= 20 ? &ColumnInformation[Number - 1] : nullptr;
}

// ---- Measurements ----------------------------------------------------------------------------------

int32_t TPrintObject::CalculateLineHeight() const {
    return TextMetrics.tmHeight + TextMetrics.tmExternalLeading;
}

float TPrintObject::GetLineHeightInches() const {
    return PixelsToInchesVertical(CalculateLineHeight());
}

int32_t TPrintObject::GetLinesPerPage() const {
    const int32_t lh = CalculateLineHeight();
    // Whole lines only, and 0 while no line height is known, which also avoids dividing by zero.
    return lh > 0 ? (TotalPageHeightPixels - GutterTop - GutterBottom) / lh : 0;
}

int32_t TPrintObject::GetLinesInDetailArea() const {
    const int32_t lh = CalculateLineHeight();
    return lh > 0 ? InchesToPixelsVertical(DetailBottom - DetailTop) / lh : 0;
}

int32_t TPrintObject::GetLinesLeft() const {
    const float lh = GetLineHeightInches();
    return lh > 0 ? static_cast<int32_t>(vcl::Trunc((DetailBottom - LastYPosition) / lh)) : 0;
}

int32_t TPrintObject::GetColumnsPerLine() const {
    // The width of "B" stands for a typical character, so with a proportional font the result is
    // an estimate.
    const int32_t b = GetTextWidth("B");
    return b > 0 ? (TotalPageWidthPixels - GutterLeft - GutterRight) / b : 0;
}

int32_t TPrintObject::GetTextWidth(const std::string& Text) const {
    return FCanvas ? FCanvas->TextWidth(Text) : 0;
}

void TPrintObject::GetPixelsPerInch(int16_t& X, int16_t& Y) const {
    X = static_cast<int16_t>(PixelsPerInchHorizontal);
    Y = static_cast<int16_t>(PixelsPerInchVertical);
}

void TPrintObject::GetPixelsPerPage(int16_t& X, int16_t& Y) const {
    X = static_cast<int16_t>(TotalPageWidthPixels - GutterLeft - GutterRight);
    Y = static_cast<int16_t>(TotalPageHeightPixels - GutterTop - GutterBottom);
}

void TPrintObject::GetGutter(int16_t& Top, int16_t& Bottom, int16_t& Left, int16_t& Right) const {
    Top = static_cast<int16_t>(GutterTop);
    Bottom = static_cast<int16_t>(GutterBottom);
    Left = static_cast<int16_t>(GutterLeft);
    Right = static_cast<int16_t>(GutterRight);
}

int32_t TPrintObject::GetPageNumber() const {
    // The printer's own counter is used while its job runs; otherwise the pages counted by NewPage
    // are.
    return FReal && Printer().Printing() ? Printer().PageNumber() : FPages;
}

int32_t TPrintObject::InchesToPixelsHorizontal(float Inches) const {
    return R(static_cast<double>(PixelsPerInchHorizontal) * Inches);
}

int32_t TPrintObject::InchesToPixelsVertical(float Inches) const {
    return R(static_cast<double>(PixelsPerInchVertical) * Inches);
}

float TPrintObject::PixelsToInchesHorizontal(int32_t Pixels) const {
    // The resolution is 0 until CalculateMeasurements has run, and the result is then 0 too.
    return PixelsPerInchHorizontal > 0 ? static_cast<float>(Pixels) / PixelsPerInchHorizontal : 0.0f;
}

float TPrintObject::PixelsToInchesVertical(int32_t Pixels) const {
    return PixelsPerInchVertical > 0 ? static_cast<float>(Pixels) / PixelsPerInchVertical : 0.0f;
}

// ---- Writing ---------------------------------------------------------------------------------------

int32_t TPrintObject::LineY(float Y) {
    // The small tolerance lets a position that rounding pushed just below 0 still count as
    // absolute. Absolute positions do not break the page, but flowing lines continue from them.
    if (Y > -0.01f) {
        int32_t y = std::max(InchesToPixelsVertical(Y), GutterTop);
        if (y > TotalPageHeightPixels) y = TotalPageHeightPixels - GutterBottom;
        LastYPosition = Y;
        return y;
    }
    if (Y == -1.0f) {
        // A flowing line that would end below the detail area starts the next page.
        const float lh = GetLineHeightInches();
        // The new line starts one height below the last and ends two below it. With lines of 0.25
        // and DetailBottom at 10, a last line at 9.5 leaves room for one at 9.75, but after that
        // one 10.25 exceeds 10 and a new page begins.
        if (AutoPaging && LastYPosition + 2 * lh > DetailBottom) NewPage();
        LastYPosition += lh;
        return InchesToPixelsVertical(LastYPosition);
    }
    // Stays on the current line, so several cells can share a row. The exact comparison works
    // because -1 and -2 have exact float values.
    if (Y == -2.0f) return InchesToPixelsVertical(LastYPosition);
    return GutterTop;
}

void TPrintObject::WriteAt(int32_t x, float Y, const std::string& Text) {
    // Called even without a canvas, because it also advances the position and breaks pages.
    const int32_t y = LineY(Y);
    // The canvas starts at the corner of the printable area, while x and y are measured from the
    // paper's corner, hence the subtraction.
    if (FCanvas) FCanvas->TextOut(x - GutterLeft, y - GutterTop, Text);
}

void TPrintObject::WriteLine(float X, float Y, const std::string& Text) {
    // A negative X means the left margin; an explicit one may lie inside the margin but not in the
    // gutter. The tab is added in both cases.
    int32_t x = X >= 0 ? InchesToPixelsHorizontal(X) : LeftMargin;
    x = std::max(x, GutterLeft);
    if (CurrentTab > 0) x += InchesToPixelsHorizontal(CurrentTab);
    WriteAt(x, Y, Text);
}

void TPrintObject::WriteLineCenter(float Y, const std::string& Text) {
    // Centred on the printable area, whatever the margins are: 5100 pixels with gutters of 75 give
    // 2550, so a text 300 wide starts at 2400.
    const int32_t centre = GutterLeft + (TotalPageWidthPixels - GutterRight - GutterLeft) / 2;
    WriteAt(centre - GetTextWidth(Text) / 2, Y, Text);
}

void TPrintObject::WriteLineRight(float Y, const std::string& Text) {
    WriteAt(TotalPageWidthPixels - GutterLeft - GutterRight - GetTextWidth(Text), Y, Text);
}

void TPrintObject::WriteLineColumn(int32_t ColumnNumber, float Y, const std::string& Text) {
    const TPrintColumn* c = Column(ColumnNumber);
    if (!c) return;
    const float lh = GetLineHeightInches();
    // The frame is drawn first because it is filled and would cover the text. It sits at
    // LastYPosition as it is before the text is written, so a Y of -2 puts the text inside it.
    DrawBox(c->XPosition - 0.015f, LastYPosition - 0.015f, c->XPosition + c->Length - 0.015f,
            LastYPosition + lh - 0.015f, 1);
    WriteLine(c->XPosition, Y, TrimText(Text, c->Length));
}

void TPrintObject::WriteLineColShaded(int32_t ColumnNumber, float Y, const std::string& Text) {
    const TPrintColumn* c = Column(ColumnNumber);
    if (!c) return;
    const float lh = GetLineHeightInches();
    DrawBoxShaded(c->XPosition - 0.015f, LastYPosition - 0.015f, c->XPosition + c->Length - 0.015f,
                  LastYPosition + lh - 0.015f, 1, 225);
    WriteLine(c->XPosition, Y, TrimText(Text, c->Length));
}

void TPrintObject::WriteLineColumnRight(int32_t ColumnNumber, float Y, const std::string& Text) {
    const TPrintColumn* c = Column(ColumnNumber);
    if (!c) return;
    // Placed by the width of what is drawn, so a cut text still ends at the column's right edge.
    const std::string shown = TrimText(Text, c->Length);
    // At 300 pixels per inch a column at 2 inches, 1 inch long, ends at 900, so a text 120 wide
    // starts at 780.
    WriteAt(InchesToPixelsHorizontal(c->XPosition + c->Length) - GetTextWidth(shown), Y, shown);
}

void TPrintObject::WriteLineColumnCenter(int32_t ColumnNumber, float Y, const std::string& Text) {
    const TPrintColumn* c = Column(ColumnNumber);
    if (!c) return;
    const std::string shown = TrimText(Text, c->Length);
    WriteAt(InchesToPixelsHorizontal(c->XPosition) + InchesToPixelsHorizontal(c->Length) / 2 -
                GetTextWidth(shown) / 2,
            Y, shown);
}

std::string TPrintObject::TrimText(const std::string& TheText, float MaxSize) const {
    // A single character is never cut, and neither is any text while its width cannot be measured.
    if (TheText.size() <= 1) return TheText;
    const int32_t width = GetTextWidth(TheText);
    if (width <= 0) return TheText;
    const double q = static_cast<double>(InchesToPixelsHorizontal(MaxSize)) / width;
    if (q >= 1) return TheText;
    // The cut assumes characters of average width and is not measured again. For 20 characters 600
    // pixels wide in 300 pixels, q is 0.5, so 10 less 1 for the star leaves 9 characters and "*".
    const int64_t keep = std::max<int64_t>(0, vcl::Round(q * TheText.size()) - 1);
    return TheText.substr(0, static_cast<size_t>(keep)) + "*";
}

void TPrintObject::WriteBox(const TPrintBoxCoordinates& box) {
    if (!box.Boxed) return;
    // 0 has to be caught here, because passed on as a grey level it would fill the box black.
    if (box.Shading != 0)
        DrawBoxShaded(box.XTop, box.YTop, box.XBottom, box.YBottom, box.LineWidth, box.Shading);
    else
        DrawBox(box.XTop, box.YTop, box.XBottom, box.YBottom, box.LineWidth);
}

void TPrintObject::WriteLines(const std::array<TPrintLine, 5>& lines) {
    SaveCurrentFont();
    for (const TPrintLine& l : lines) {
        if (l.Text.empty()) continue;
        // Set before the line is placed, since centring and right alignment measure the text in
        // this font.
        SetFontInformation(l.FontName, l.FontSize, l.FontStyle);
        if (l.Alignment == 1)
            WriteLineCenter(l.YPosition, l.Text);
        else if (l.Alignment == 2)
            WriteLineRight(l.YPosition, l.Text);
        else
            WriteAt(LeftMargin, l.YPosition, l.Text);
        // Restored after each line, so the detail text that follows, and its line height, are as
        // before.
        RestoreCurrentFont();
    }
}

void TPrintObject::WriteHeader() {
    // The box goes first because its fill would hide the lines.
    WriteBox(HeaderCoordinates);
    WriteLines(Header);
}

void TPrintObject::WriteFooter() {
    WriteBox(FooterCoordinates);
    const bool paging = AutoPaging;
    // Footers usually lie below the detail area. With paging on, a flowing footer line there would
    // call NewPage, which writes the footer again, without end.
    AutoPaging = false;
    WriteLines(Footer);
    AutoPaging = paging;
}

void TPrintObject::WritePageNumber() {
    if (PageNumber.Text.empty()) return;
    std::string text;
    try {
        // "Page: %d" on the third page becomes "Page: 3".
        text = vcl::Format(PageNumber.Text, GetPageNumber());
    } catch (const vcl::EConvertError&) {
        text = PageNumber.Text; // a format without a fitting placeholder prints as it stands
    }
    const bool paging = AutoPaging;
    AutoPaging = false;
    SaveCurrentFont();
    SetFontInformation(PageNumber.FontName, PageNumber.FontSize, PageNumber.FontStyle);
    if (PageNumber.Alignment == 1)
        WriteLineCenter(PageNumber.YPosition, text);
    else if (PageNumber.Alignment == 2)
        WriteLineRight(PageNumber.YPosition, text);
    else
        WriteAt(LeftMargin, PageNumber.YPosition, text);
    RestoreCurrentFont();
    AutoPaging = paging;
}

// ---- Drawing ---------------------------------------------------------------------------------------

void TPrintObject::DrawLine(float TopX, float TopY, float BottomX, float BottomY, int32_t LineWidth) {
    if (!FCanvas) return;
    // The pen width stays set on the canvas after the line is drawn.
    FCanvas->SetPenWidth(LineWidth);
    FCanvas->MoveTo(InchesToPixelsHorizontal(TopX) - GutterLeft, InchesToPixelsVertical(TopY) - GutterTop);
    FCanvas->LineTo(InchesToPixelsHorizontal(BottomX) - GutterLeft,
                    InchesToPixelsVertical(BottomY) - GutterTop);
}

void TPrintObject::DrawBox(float XTop, float YTop, float XBottom, float YBottom, int32_t LineWidth) {
    // A plain box is filled with white (255), not left open, so it covers whatever was drawn
    // beneath it.
    DrawBoxShaded(XTop, YTop, XBottom, YBottom, LineWidth, 255);
}

void TPrintObject::DrawBoxShaded(float XTop, float YTop, float XBottom, float YBottom, int32_t LineWidth,
                                 int32_t Shading) {
    // Only the top left corner is held inside the canvas: at 300 pixels per inch with a gutter of
    // 75, an XTop of 0.1 gives 30 - 75 = -45, which becomes 0.
    const int32_t x0 = std::max(0, InchesToPixelsHorizontal(XTop) - GutterLeft);
    const int32_t y0 = std::max(0, InchesToPixelsVertical(YTop) - GutterTop);
    _DrawBox(x0, y0, InchesToPixelsHorizontal(XBottom) - GutterLeft,
             InchesToPixelsVertical(YBottom) - GutterTop, LineWidth, Shading);
}

// Takes canvas pixels with the gutters already subtracted, unlike the other drawing methods, which
// take inches on the paper.
void TPrintObject::_DrawBox(int32_t XTop, int32_t YTop, int32_t XBottom, int32_t YBottom, int32_t LineWidth,
                            int32_t Shading) {
    if (!FCanvas) return;
    // Pen and brush are set on each call because they persist on a canvas shared with other
    // drawing.
    FCanvas->SetPenWidth(LineWidth);
    FCanvas->SetPenColor(clBlack);
    FCanvas->SetBrushClear(false);
    FCanvas->SetBrushColor(Grey(Shading));
    FCanvas->Rectangle({XTop, YTop, XBottom, YBottom});
}
