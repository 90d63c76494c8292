// The pictures of the 50 control functions (the image list of the strip), drawn in code.
#pragma once

#include <cstdint>

class QPixmap;

// Side of every picture, in pixels.
inline constexpr int32_t kPictureSize = 26;

// The picture of control function Number (0 to 49); an empty picture outside.
const QPixmap& FunctionPicture(int32_t Number);
