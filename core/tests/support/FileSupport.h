// File helpers of the core tests: writing a small file and reading one back whole.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace cvtest {

// Writes the text as it stands (no line-end translation), creating the folders on the way.
inline void WriteFile(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// The file's bytes; empty for a file that cannot be read.
inline std::string FileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The text with the INI files' CR LF line ends read as LF.
inline std::string FileLines(const std::filesystem::path& file) {
    std::string text = FileText(file);
    std::erase(text, '\r');
    return text;
}

} // namespace cvtest
