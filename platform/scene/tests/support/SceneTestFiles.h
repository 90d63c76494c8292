// Test helpers of the scene library: JPEG pictures and mesh files written on the spot.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace cvtest {

// Writes a JPEG of one colour per half (left, right) with libjpeg.
void WriteJpeg(const std::filesystem::path& file, int width, int height, const uint8_t left[3],
               const uint8_t right[3]);
// A binary STL of the given triangles (9 floats each), with a stated facet count.
std::vector<uint8_t> BinaryStl(const std::vector<float>& triangles, uint32_t statedCount);
void WriteBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes);
void WriteText(const std::filesystem::path& file, const std::string& text);
// The folder for screenshots of the build tree (created).
std::filesystem::path ArtifactsDir();

} // namespace cvtest
