// The CAD control: a window on its own drawing document, with the palette, zoom and pan commands,
// co-ordinate conversions, overlay painting and mouse events in drawing units that the system uses.
#pragma once

#include "platform/devices/Vecad.h"

#include <QPen>
#include <QWidget>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QPainter;

namespace dev {

// Commands of Execute.
enum : int32_t {
    VC_ZOOM_EXTENTS = 102,
    VC_ZOOM_IN = 103,
    VC_ZOOM_OUT = 104,
    VC_ZOOM_WINDOW = 106, // the next drag of the left button frames the view
    VC_PAN_LEFT = 113,
    VC_PAN_RIGHT = 114,
    VC_PAN_UP = 115,
    VC_PAN_DOWN = 116,
};

// Point display mode that draws a circle with a cross of the point size.
enum : int32_t { VC_POINT_CIRCLE_CROSS = 35 };

struct TModelPoint {
    double x = 0, y = 0;
};

class TVecadControl : public QWidget, public TVecadView {
    Q_OBJECT
public:
    explicit TVecadControl(QWidget* parent = nullptr);
    ~TVecadControl() override;

    TVecad& Document() { return *FDoc; }
    const TVecad& Document() const { return *FDoc; }
    // Opens a drawing into the document; on failure the drawing stays and the reason is kept.
    bool FileOpen(const std::string& path);
    const std::string& GetLastError() const { return FDoc->GetLastError(); }

    // Palette: slot 0 is the background, 1-255 the drawing colours; colours are 0x00BBGGRR. Other
    // slots (256 and up) are kept for GetColor only.
    void SetColor(int32_t index, int32_t bgr);
    int32_t GetColor(int32_t index) const;
    // Settings the control keeps without acting on them.
    void SetParam(int32_t number, int32_t value) { FParams[number] = value; }
    int32_t GetParam(int32_t number) const;
    void MenuClear(int32_t menu) { FClearedMenus.push_back(menu); }
    const std::vector<int32_t>& ClearedMenus() const { return FClearedMenus; }
    void PutPaintMark(bool on) { FPaintMark = on; }
    bool GetPaintMark() const { return FPaintMark; }
    void SetDefaultFont(const std::string& name) { FDefaultFont = name; }
    const std::string& GetDefaultFont() const { return FDefaultFont; }
    // The answer a query handler gives back (font replacement, code page).
    void SetReturnInt(int32_t value) { FReturnInt = value; }
    int32_t GetReturnInt() const { return FReturnInt; }
    // The font-replacement and code-page queries, asked once per opened drawing; each handler
    // answers with SetReturnInt.
    std::function<void(void* Sender)> OnFontReplace;
    std::function<void(void* Sender)> OnCodePage;
    int32_t FontAnswer() const { return FFontAnswer; }
    int32_t CodePageAnswer() const { return FCodePageAnswer; }

    // Points: display mode and size in drawing units.
    void PutPointMode(int32_t mode) { FPointMode = mode; }
    int32_t GetPointMode() const { return FPointMode; }
    void PutPointSize(double size) { FPointSize = size; }
    double GetPointSize() const { return FPointSize; }

    // The view: zoom factor per step and pan fractions of the window per step.
    void GetViewCoefs(double& zoom, double& panH, double& panV) const;
    void SetViewCoefs(double zoom, double panH, double panV);
    bool GetExtentRect(double& left, double& bottom, double& right, double& top) const;
    // Shows the rectangle (drawing units) whole, centred.
    void ViewRect(double left, double bottom, double right, double top);
    void GetWinRect(double& left, double& bottom, double& right, double& top) const;
    bool Execute(int32_t command);
    // Drawing length of a distance in pixels, and both directions of the co-ordinate conversion.
    double DistWinToModel(double pixels) const { return pixels * FScale; }
    void CoordModelToWin(double x, double y, int32_t& px, int32_t& py) const;
    void CoordWinToModel(int32_t px, int32_t py, double& x, double& y) const;
    double ViewScale() const { return FScale; } // drawing units per pixel

    // TVecadView: the document asks for a new display list or a repaint.
    void Regen() override;
    void Redraw() override { update(); }
    void UpdateDrg() { update(); }

    // The nearest entity drawn within tolerance pixels of the window point, 0 when none.
    int32_t GetEntityAt(int32_t px, int32_t py, int32_t tolerance = 4) const;
    // Entities drawn wholly inside the polygon (drawing units) on visible, unlocked layers; the
    // flags go to OnSelect with the list.
    int32_t SelectByPolygon(const std::vector<TModelPoint>& polygon, int32_t flags);
    std::function<void(void* Sender, const std::vector<int32_t>& entities, int32_t flags)> OnSelect;

    // Events. Paint: after the drawing, with the painter, the mode (0 screen), the window size and
    // the scale. Mouse: button (1 left, 2 right, 4 middle), shift state bits (1 shift, 2 alt,
    // 4 ctrl), the position in drawing units and in pixels.
    std::function<void(void* Sender, QPainter& painter, int32_t mode, int32_t width, int32_t height,
                       double scale)>
        OnPaint;
    using TMouseEvent = std::function<void(void* Sender, int32_t button, int32_t shift, double x, double y,
                                           int32_t px, int32_t py)>;
    TMouseEvent OnMouseDown, OnMouseMove, OnMouseUp, OnDblClick;
    // Load progress as the document reports it (mode 0; steps 0, 1 with a percentage, 2).
    std::function<void(void* Sender, int32_t mode, int32_t step, int32_t percent)> OnLoadSaveProgress;
    // Regeneration progress: step 0, 1 with a percentage, 2 at the end (large drawings only).
    std::function<void(void* Sender, int32_t step, int32_t percent)> OnRegenProgress;

    QSize sizeHint() const override { return {400, 300}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;

private:
    // The pen for a string of lines: its line type's dashes at the view's scale and its weight.
    QPen LinePen(QPen pen, const TVecad::TDrawItem& item) const;
    void Mouse(const TMouseEvent& handler, QMouseEvent* event);
    QColor ColorOf(int32_t index) const;
    void ZoomBy(double factor);

    std::unique_ptr<TVecad> FDoc;
    std::vector<TVecad::TDrawItem> FItems;
    std::array<int32_t, 256> FPalette{};
    std::map<int32_t, int32_t> FExtraColors;
    std::map<int32_t, int32_t> FParams;
    std::vector<int32_t> FClearedMenus;
    bool FPaintMark = true;
    std::string FDefaultFont;
    int32_t FReturnInt = 0, FFontAnswer = 0, FCodePageAnswer = 0;
    int32_t FPointMode = 0;
    double FPointSize = 1;
    double FZoomCoef = 1.5, FPanH = 0.25, FPanV = 0.25;
    double FCenterX = 0, FCenterY = 0, FScale = 1; // drawing units per pixel
    bool FZoomWindow = false, FDragging = false;
    QPoint FDragStart, FDragNow;
};

} // namespace dev
