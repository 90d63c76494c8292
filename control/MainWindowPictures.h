// The main window's own pictures, drawn here rather than shipped: the toolbar button pictures (a large
// and a small strip, one picture per button on a magenta background that counts as transparent) and
// the picture behind the document windows when no picture file of the user's is set.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QRgb>

#include <string>
#include <vector>

// The colour of a strip that stands for "no picture here".
inline constexpr QRgb ButtonTransparentColour = 0xFFFF00FF;
// Picture sizes of the two strips, in pixels (square pictures).
inline constexpr int BigButtonSize = 32;
inline constexpr int SmallButtonSize = 16;

// The button picture strips by resource name: "BIGBUTTS" (32 x 32 pictures) and "SMALLBUTTS"
// (16 x 16), side by side in the order of ButtonPictureIndex; a null image for any other name.
QImage ButtonResource(const std::string& name);
// The picture of a toolbar button (by its component name) in the strips; -1 for a button without one.
int ButtonPictureIndex(const std::string& buttonName);
// Cuts a strip into its square pictures (the strip's height), the transparent colour made clear.
std::vector<QPixmap> LoadImageList(const QImage& strip, QRgb transparent);
// The first picture of the main window's picture list: the document area's own background.
QImage DefaultMDIBackground();
