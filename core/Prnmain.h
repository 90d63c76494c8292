// TPrintObject: a page-layout object for reports: text lines and boxed or shaded table cells at
// positions in inches from the paper's top-left corner, lines flowing down a detail area with
// automatic page breaks, and up to five header and five footer lines, framed header and footer boxes
// and a page number stamped on every page when it is left.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/ui/Canvas.h"

struct TPrintLine {
    std::string Text; // empty: not printed
    float YPosition = 0;
    int32_t Alignment = 0; // 0 left, 1 centred, 2 right
    std::string FontName;
    int32_t FontSize = 0;
    vclui::TFontStyles FontStyle = 0;
};

struct TPrintColumn {
    float XPosition = 0;
    float Length = 0;
};

struct TPrintPageNumber {
    float YPosition = 0;
    std::string Text; // a format with one integer placeholder, "Page: %d"
    int16_t Alignment = 0;
    std::string FontName;
    int16_t FontSize = 0;
    vclui::TFontStyles FontStyle = 0;
};

struct TPrintBoxCoordinates {
    float XTop = 0;
    float YTop = 0;
    float XBottom = 0;
    float YBottom = 0;
    bool Boxed = false;
    int16_t Shading = 0; // grey level; 0 not shaded
    int16_t LineWidth = 0;
};

class TPrintObject {
public:
    // Margins in printer pixels, never smaller than their side's gutter.
    int32_t TopMargin = 0;
    int32_t BottomMargin = 0;
    int32_t LeftMargin = 0;
    int32_t RightMargin = 0;
    int32_t PixelsPerInchVertical = 0;
    int32_t PixelsPerInchHorizontal = 0;
    int32_t TotalPageWidthPixels = 0;
    int32_t TotalPageHeightPixels = 0;
    float TotalPageHeightInches = 0;
    float TotalPageWidthInches = 0;
    // The part of the paper the printer cannot print on, per side, in pixels.
    int32_t GutterLeft = 0;
    int32_t GutterRight = 0;
    int32_t GutterTop = 0;
    int32_t GutterBottom = 0;
    float DetailTop = 0;
    float DetailBottom = 0;
    // The top of the line written last, inches.
    float LastYPosition = 0;
    bool AutoPaging = false;
    float CurrentTab = 0;
    std::string CurrentFontName;
    int32_t CurrentFontSize = 0;
    vclui::TFontStyles CurrentFontStyle = 0;
    vclui::TTextMetric TextMetrics;
    std::array<TPrintLine, 5> Header;
    std::array<TPrintLine, 5> Footer;
    std::array<TPrintColumn, 20> ColumnInformation;
    TPrintPageNumber PageNumber;
    TPrintBoxCoordinates HeaderCoordinates;
    TPrintBoxCoordinates FooterCoordinates;
    // The canvas drawn on; with FReal the printer's, and the object drives the print job (Start sets
    // it then).
    vclui::TCanvas* FCanvas = nullptr;
    bool FReal = false;

    void Start();
    void NewPage();
    void Quit();
    void Abort();
    void CalculateMeasurements();
    // Inches; a margin of 0 or less, or a pair that does not fit the paper, falls back to the gutters.
    void SetMargins(float Top, float Bottom, float Left, float Right);
    void SetOrientation(int32_t Orient);
    void SetFontInformation(const std::string& Name, int32_t Size, vclui::TFontStyles Style);
    std::string GetFontName() const;
    int32_t GetFontSize() const;
    void SaveCurrentFont();
    void RestoreCurrentFont();
    // Line 1 to 5.
    void SetHeaderInformation(int32_t Line, float YPosition, const std::string& Text, int32_t Alignment,
                              const std::string& FontName, int32_t FontSize, vclui::TFontStyles FontStyle);
    void SetFooterInformation(int32_t Line, float YPosition, const std::string& Text, int32_t Alignment,
                              const std::string& FontName, int32_t FontSize, vclui::TFontStyles FontStyle);
    void SetHeaderDimensions(float XTop, float YTop, float XBottom, float YBottom, bool Boxed,
                             int32_t LineWidth, int32_t Shading);
    void SetFooterDimensions(float XTop, float YTop, float XBottom, float YBottom, bool Boxed,
                             int32_t LineWidth, int32_t Shading);
    void SetPageNumberInformation(float YPosition, const std::string& Text, int32_t Alignment,
                                  const std::string& FontName, int32_t FontSize,
                                  vclui::TFontStyles FontStyle);
    void SetDetailTopBottom(float Top, float Bottom);
    void SetTopOfPage() { LastYPosition = DetailTop; }
    void SetYPosition(float YPosition) { LastYPosition = YPosition; }
    float GetYPosition() const { return LastYPosition; }
    void NextLine();
    void NewLines(int32_t Number);
    void SetAutoPaging(bool Value) { AutoPaging = Value; }
    void SetTab(float Inches) { CurrentTab = Inches; }
    void SetLineWidth(int32_t Width);
    int32_t GetLineWidth() const;
    // Column 1 to 20.
    void CreateColumn(int32_t Number, float XPosition, float Length);

    int32_t CalculateLineHeight() const;
    int32_t GetLineHeightPixels() const { return CalculateLineHeight(); }
    float GetLineHeightInches() const;
    int32_t GetLinesPerPage() const;
    int32_t GetLinesInDetailArea() const;
    int32_t GetLinesLeft() const;
    int32_t GetColumnsPerLine() const;
    int32_t GetTextWidth(const std::string& Text) const;
    void GetPixelsPerInch(int16_t& X, int16_t& Y) const;
    void GetPixelsPerPage(int16_t& X, int16_t& Y) const;
    void GetGutter(int16_t& Top, int16_t& Bottom, int16_t& Left, int16_t& Right) const;
    int32_t GetPageNumber() const;

    int32_t InchesToPixelsHorizontal(float Inches) const;
    int32_t InchesToPixelsVertical(float Inches) const;
    float PixelsToInchesHorizontal(int32_t Pixels) const;
    float PixelsToInchesVertical(int32_t Pixels) const;

    // Y: an absolute position (> -0.01), -1 the next flowing line, -2 the current line.
    void WriteLine(float X, float Y, const std::string& Text);
    void WriteLineRight(float Y, const std::string& Text);
    void WriteLineCenter(float Y, const std::string& Text);
    void WriteLineColumn(int32_t ColumnNumber, float Y, const std::string& Text);
    void WriteLineColShaded(int32_t ColumnNumber, float Y, const std::string& Text);
    void WriteLineColumnRight(int32_t ColumnNumber, float Y, const std::string& Text);
    void WriteLineColumnCenter(int32_t ColumnNumber, float Y, const std::string& Text);
    void WriteHeader();
    void WriteFooter();
    void WritePageNumber();
    // The text cut to fit MaxSize inches, ending in "*" when cut.
    std::string TrimText(const std::string& TheText, float MaxSize) const;

    void DrawLine(float TopX, float TopY, float BottomX, float BottomY, int32_t LineWidth);
    void DrawBox(float XTop, float YTop, float XBottom, float YBottom, int32_t LineWidth);
    void DrawBoxShaded(float XTop, float YTop, float XBottom, float YBottom, int32_t LineWidth,
                       int32_t Shading);
    void _DrawBox(int32_t XTop, int32_t YTop, int32_t XBottom, int32_t YBottom, int32_t LineWidth,
                  int32_t Shading);

private:
    // Writes at pixel x (paper co-ordinates) and the line position Y as WriteLine takes it.
    void WriteAt(int32_t x, float Y, const std::string& Text);
    int32_t LineY(float Y);
    void WriteLines(const std::array<TPrintLine, 5>& lines);
    void WriteBox(const TPrintBoxCoordinates& box);
    const TPrintColumn* Column(int32_t Number) const;
    void SetLine(std::array<TPrintLine, 5>& lines, int32_t Line, float YPosition, const std::string& Text,
                 int32_t Alignment, const std::string& FontName, int32_t FontSize,
                 vclui::TFontStyles FontStyle);

    int32_t FPages = 1;
};
