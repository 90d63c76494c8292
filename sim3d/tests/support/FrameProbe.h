// Plain-number looks into the view's machine for tests whose files hold the core's types, which
// cannot meet the view's own in one file.
#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QRectF>

#include <cstddef>
#include <cstdint>
#include <functional>

class IViewMotion;
class QWidget;

namespace cvtest {

// The spindle state of the tool model: 9999 clockwise, -9999 anticlockwise, 0 stopped.
int32_t SpindleTag(IViewMotion& View);
size_t ToolPathNodes(IViewMotion& View);
// The billet's top at X, Y millimetres from its front-left corner: 0 untouched, below 0 cut.
double BilletHeight(IViewMotion& View, double X, double Y);
// Expects the cuts of the sample program BRACKET.FNC run from the billet's front-left top corner: the
// profile's right-hand side and back and the pocket's ring 2 mm down, a hole, the pocket's middle
// standing.
void ExpectTheBracketCut(IViewMotion& View);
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
// Where the machine part of that name shows in the main viewer (its pixels from the top left); false
// without such a part, or behind the camera.
bool PartOnViewer(IViewMotion& View, const char* Name, QPoint& Pixel);
// Where the middle of that machine part stands from the billet's front-left top corner, in
// millimetres along machine X, Y and Z, and its colour (the front diffuse of the material it is
// drawn in, 0 to 255 a channel); false without such a part.
bool PartFromBilletCorner(IViewMotion& View, const char* Name, double& X, double& Y, double& Z);
QColor PartColour(IViewMotion& View, const char* Name);
// The tool changer of the view's machine: how far it stands from its park (the start of its first
// path), the turn of its turret in degrees and the tool in the holder; false without a changer.
struct TChangerPose {
    double FromPark = 0, TurretTurn = 0;
    int32_t Tool = 0;
};
bool ChangerPose(IViewMotion& View, TChangerPose& Pose);
// Calls Watch at each pass of the view's waits (a tool change, a turret turn, a waited move).
void WatchViewWaits(IViewMotion& View, std::function<void()> Watch);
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
