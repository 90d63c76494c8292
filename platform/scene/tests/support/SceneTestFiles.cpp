/*
 * Makes small test inputs from plain values: a two-coloured JPEG through libjpeg, a binary STL in
 * memory, and files of raw bytes or text. ArtifactsDir creates the screenshot folder when asked
 * for its path.
 */
#include "SceneTestFiles.h"

#include <cstdio>
#include <cstring>
#include <fstream>

#include <jpeglib.h>

namespace cvtest {

void WriteJpeg(const std::filesystem::path& file, int width, int height, const uint8_t left[3],
               const uint8_t right[3]) {
    jpeg_compress_struct info{};
    jpeg_error_mgr err{};
    // err has to live as long as info, which keeps a pointer to it. The standard handler ends the
    // process on a fatal libjpeg error.
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    FILE* f = std::fopen(file.c_str(), "wb");
    jpeg_stdio_dest(&info, f);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Reads the input colour space, so that must be set before; the quality comes after, or the
    // defaults would replace it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    // One row serves for the whole picture. With an odd width the middle column takes the right
    // colour.
    std::vector<uint8_t> row(width * 3);
    for (int x = 0; x < width; ++x)
        std::memcpy(&row[x * 3], x < width / 2 ? left : right, 3);
    while (info.next_scanline < info.image_height) {
        JSAMPROW r[1] = {row.data()};
        jpeg_write_scanlines(&info, r, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(f);
}

// The count is written as given and not compared with the triangles, so a file with a wrong count
// can be made.
std::vector<uint8_t> BinaryStl(const std::vector<float>& triangles, uint32_t statedCount) {
    std::vector<uint8_t> out(80, 0);
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(statedCount >> (8 * i)));
    // Nine floats make a facet; an incomplete group at the end is dropped.
    for (size_t t = 0; t + 8 < triangles.size(); t += 9) {
        // The normal stays zero. 12 floats and two attribute bytes make the format's 50 bytes per
        // facet.
        float facet[12] = {0, 0, 0};
        std::memcpy(facet + 3, &triangles[t], 9 * sizeof(float));
        const auto* b = reinterpret_cast<const uint8_t*>(facet);
        out.insert(out.end(), b, b + 48);
        out.push_back(0);
        out.push_back(0);
    }
    return out;
}

void WriteBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void WriteText(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

std::filesystem::path ArtifactsDir() {
    const std::filesystem::path dir = CV_ARTIFACT_DIR;
    std::filesystem::create_directories(dir);
    return dir;
}

} // namespace cvtest
