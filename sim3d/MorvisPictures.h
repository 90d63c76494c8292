// The pictures the 3D view draws for itself: toolbar button images, the six navigation cursors, the
// navigation bar and its buttons, and the room's tile textures.
#pragma once

#include "platform/scene/Material.h"

#include <QCursor>
#include <QIcon>
#include <QImage>

#include <string>

// Cursor numbers the view uses.
enum TViewCursor { crPanZoom = 5, crRotate = 6, crUpDown = 7, cr2DSection = 8, cr2DPan = 9, crAround = 10 };

// The toolbar image of an index of the button image list (0 position ... 20 body).
QIcon ViewButtonImage(int index);
// One of the six navigation cursors; the arrow for any other number.
QCursor ViewCursor(int number);
// The navigation panel's pictures by resource name ("NAVBAR", "NAVBARAR", "PANZOOM", "ROTATE",
// "PANUDLR", "AROUND" and their disabled forms with a leading "N"); a null image for any other name.
// Their surfaces use magenta (transparent and bar ends) and lime (shadows) as the fills expect.
QImage NavPicture(const std::string& name);
// Fills the four-connected area of one colour that holds the point with another colour.
void FloodFill(QImage& image, int x, int y, QRgb with);
// The room's name board: the product name on a light board.
gls::TGLImage LogoTexture();
// A tile texture: square tiles of a colour with darker joints.
gls::TGLImage TileTexture(int tilePixels, QRgb tile, QRgb joint);
