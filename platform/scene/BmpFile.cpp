/*
 * Builds the whole bitmap in memory, headers first and pixel rows after them. The bytes go to a
 * temporary file next to the target, which is then renamed over to fileName. When writing or
 * renaming fails, the temporary file is removed and the caller gets false, with a message if error
 * is given.
 */
#include "platform/scene/BmpFile.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <vector>

namespace gls {

namespace {

// Low byte first, as the format requires, whatever the machine's byte order.
void Put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

} // namespace

bool SaveBMP24(const std::string& fileName, const uint8_t* rgb, int width, int height, int dpi,
               std::string* error) {
    if (width <= 0 || height <= 0 || !rgb) {
        if (error) *error = "empty picture";
        return false;
    }
    // Rounds up to a multiple of four: 5 pixels take 15 bytes, (15 + 3) & ~3 is 16, so one padding
    // byte follows.
    const uint32_t stride = (uint32_t(width) * 3 + 3) & ~3u;
    const uint32_t imageSize = stride * uint32_t(height);
    // Dots per inch to pixels per metre: 96 / 0.0254 rounds to 3780.
    const uint32_t ppm = uint32_t(std::lround(dpi / 0.0254));
    std::vector<uint8_t> b;
    b.reserve(54 + imageSize);
    b.push_back('B');
    b.push_back('M');
    Put32(b, 54 + imageSize);
    Put32(b, 0);
    Put32(b, 54);
    Put32(b, 40); // BITMAPINFOHEADER
    Put32(b, uint32_t(width));
    Put32(b, uint32_t(height)); // positive: bottom-up
    Put16(b, 1);
    Put16(b, 24);
    Put32(b, 0); // BI_RGB
    Put32(b, imageSize);
    Put32(b, ppm);
    Put32(b, ppm);
    Put32(b, 0);
    Put32(b, 0);
    for (int y = height - 1; y >= 0; --y) {
        const uint8_t* row = rgb + size_t(y) * width * 3;
        for (int x = 0; x < width; ++x) {
            // The format stores blue first, so the three bytes are swapped.
            b.push_back(row[x * 3 + 2]);
            b.push_back(row[x * 3 + 1]);
            b.push_back(row[x * 3]);
        }
        for (uint32_t p = uint32_t(width) * 3; p < stride; ++p)
            b.push_back(0);
    }
    const std::string tmp = fileName + ".tmp";
    {
        // The block closes the stream before the rename. A failed open also ends in the error
        // branch below.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
        if (!out.flush()) {
            if (error) *error = "cannot write " + fileName;
            std::remove(tmp.c_str());
            return false;
        }
    }
    if (std::rename(tmp.c_str(), fileName.c_str()) != 0) {
        if (error) *error = "cannot write " + fileName;
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

} // namespace gls
