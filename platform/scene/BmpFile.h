// Writes 24-bit Windows bitmaps.
#pragma once

#include <cstdint>
#include <string>

namespace gls {

// rgb holds width * height pixels, three bytes each, rows from the top. The file is uncompressed
// 24-bit, bottom-up, rows padded to four bytes, with the given resolution (96 dpi by default).
// Written to a temporary file and renamed, so a failed write leaves no half file.
bool SaveBMP24(const std::string& fileName, const uint8_t* rgb, int width, int height, int dpi = 96,
               std::string* error = nullptr);

} // namespace gls
