// Plain-number looks into the view's machine for tests whose files hold the core's types, which
// cannot meet the view's own in one file.
#pragma once

#include <QColor>
#include <QRect>
#include <QRectF>

#include <cstddef>
#include <cstdint>

class IViewMotion;
class QWidget;

namespace cvtest {

// The spindle state of the tool model: 9999 clockwise, -9999 anticlockwise, 0 stopped.
int32_t SpindleTag(IViewMotion& View);
size_t ToolPathNodes(IViewMotion& View);
// The billet's top at X, Y millimetres from its front-left corner: 0 untouched, below 0 cut.
double BilletHeight(IViewMotion& View, double X, double Y);
// Where the tool's tip stands from the billet's front-left top corner, in millimetres along machine
// X, Y and Z; false without a tool or a billet.
bool ToolTipFromBilletCorner(IViewMotion& View, double& X, double& Y, double& Z);
// The same for the tool of the 3D and 2D views over the proxy billet.
bool Tool3D2DFromProxyCorner(IViewMotion& View, double& X, double& Y, double& Z);

// The view's main viewer and its navigation panel, and the place of the panel's button b (0 Pan/Zoom,
// 1 Rotate, 2 Pan) in the panel's co-ordinates.
QWidget* MainViewer(IViewMotion& View);
QWidget* NavigationPanel(IViewMotion& View);
QRect NavButtonRect(IViewMotion& View, int Button);
// The camera of the view: position and unit direction in scene co-ordinates (Y up).
struct TCameraPose {
    double P[3]{}, D[3]{};
};
TCameraPose CameraPose(IViewMotion& View);
// Whether the VR walker is moving the camera.
bool WalkerRunning(IViewMotion& View);
// Where the cut billet's eight corners show in the main viewer: the smallest rectangle holding
// them, in the viewer's pixels; empty without a billet or with a corner behind the camera.
QRectF BilletScreenBox(IViewMotion& View);
// The cut billet's colour (its material's front diffuse), 0 to 255 a channel; black without a billet.
QColor BilletColour(IViewMotion& View);
// Where a point of the billet's top (millimetres from its front-left corner) shows in the viewer.
QPointF BilletTopOnScreen(IViewMotion& View, double X, double Y);

} // namespace cvtest
