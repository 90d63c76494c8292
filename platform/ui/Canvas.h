// TFont and TCanvas: the drawing habits of the grids and the printing code on a QPainter. Sizes are
// device pixels of the device drawn on; font sizes are points, turned into pixels by the canvas's
// resolution, so a page recorded for a 600 dpi printer draws alike on every device.
#pragma once

#include <QPainter>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Colors.h"

class QPaintDevice;

namespace vclui {

enum TFontStyle : uint8_t { fsBold = 0x01, fsItalic = 0x02, fsUnderline = 0x04, fsStrikeOut = 0x08 };
using TFontStyles = uint8_t;

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// The family a font name is drawn with: "MS Sans Serif" and "Arial" (and an empty name) become
// Liberation Sans, whose widths match them, so text measures alike on every machine.
std::string MappedFontFamily(const std::string& name);

struct TFont {
    std::string Name = "MS Sans Serif";
    int32_t Size = 8; // points
    TFontStyles Style = 0;
    TColor Color = clWindowText;

    bool operator==(const TFont&) const = default;
    // The Qt font at a resolution (pixels per inch).
    QFont ToQFont(int pixelsPerInch) const;
};

struct TRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;

    int32_t Width() const { return Right - Left; }
    int32_t Height() const { return Bottom - Top; }
    bool operator==(const TRect&) const = default;
    QRect ToQRect() const { return QRect(Left, Top, Right - Left, Bottom - Top); }
    static TRect FromQRect(const QRect& r) {
        return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    }
};

struct TPoint {
    int32_t X = 0;
    int32_t Y = 0;
    bool operator==(const TPoint&) const = default;
};

// The metrics of the canvas font, in device pixels.
struct TTextMetric {
    int32_t tmHeight = 0; // ascent + descent
    int32_t tmAscent = 0;
    int32_t tmDescent = 0;
    int32_t tmExternalLeading = 0; // the gap the font asks for between lines
    int32_t tmAveCharWidth = 0;
};

// A canvas draws with a font, a brush (fill colour) and a pen (line colour and width) on a painter
// it either borrows or opens on a paint device. Text is drawn with its top-left corner at the point
// given and on the brush colour, as the system's windows expect.
class TCanvas {
public:
    // A canvas on a painter someone else opened (paint events); pixelsPerInch scales font points.
    TCanvas(QPainter& painter, int pixelsPerInch);
    // A canvas that opens its own painter on the device (a page, an image, a printer).
    TCanvas(QPaintDevice& device, int pixelsPerInch);
    ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    QPainter& Painter() { return *FPainter; }
    int PixelsPerInch() const { return FPixelsPerInch; }

    const TFont& Font() const { return FFont; }
    void SetFont(const TFont& font);
    TColor BrushColor() const { return FBrushColor; }
    void SetBrushColor(TColor color) { FBrushColor = color; }
    // A clear brush fills nothing and draws text without a background.
    bool BrushClear() const { return FBrushClear; }
    void SetBrushClear(bool clear) { FBrushClear = clear; }
    TColor PenColor() const { return FPenColor; }
    void SetPenColor(TColor color) { FPenColor = color; }
    int32_t PenWidth() const { return FPenWidth; }
    void SetPenWidth(int32_t width) { FPenWidth = width < 1 ? 1 : width; }

    void FillRect(const TRect& rect);
    // Filled with the brush and framed with the pen; the frame lies inside the rectangle.
    void Rectangle(const TRect& rect);
    void FrameRect(const TRect& rect);
    void Polygon(const std::vector<TPoint>& points);
    void MoveTo(int32_t x, int32_t y);
    // A line from the pen position to (x, y), the end point itself not drawn.
    void LineTo(int32_t x, int32_t y);
    void TextOut(int32_t x, int32_t y, const std::string& text);
    // TextOut clipped to the rectangle, the rectangle filled first unless the brush is clear.
    void TextRect(const TRect& rect, int32_t x, int32_t y, const std::string& text);
    int32_t TextWidth(const std::string& text) const;
    int32_t TextHeight(const std::string& text) const;
    TTextMetric TextMetrics() const;
    // Draws a picture (recorded drawing commands) with its origin at (x, y).
    void DrawPicture(int32_t x, int32_t y, const QPicture& picture);
    // Draws an image stretched into the rectangle, smoothly.
    void StretchDraw(const TRect& rect, const QImage& image);

private:
    QFontMetrics Metrics() const;
    QPen Pen() const;

    std::unique_ptr<QPainter> FOwnPainter;
    QPainter* FPainter = nullptr;
    int FPixelsPerInch = 96;
    TFont FFont;
    QFont FQFont;
    TColor FBrushColor = clWhite;
    bool FBrushClear = false;
    TColor FPenColor = clBlack;
    int32_t FPenWidth = 1;
    TPoint FPenPos;
};

} // namespace vclui
