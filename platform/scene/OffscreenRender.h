// Renders a scene through a camera into a picture of any size without a window, and saves pictures
// as 24-bit bitmaps.
#pragma once

#include "platform/scene/Camera.h"
#include "platform/scene/Renderer.h"

#include <QImage>

#include <string>

namespace gls {

// The picture (RGB, width x height) of the camera's scene; a null image when no GL context can be
// made. The lens model uses dpi.
QImage RenderSceneToImage(TGLCamera& camera, int width, int height, const TColorVector& background,
                          int dpi = 96);
// Saves a picture as an uncompressed 24-bit bitmap at 96 dpi.
bool SaveImageAsBMP24(const QImage& image, const std::string& fileName, std::string* error = nullptr);
// The facts of an off-screen context of this system.
TGLFacts OffscreenGLFacts();

} // namespace gls
