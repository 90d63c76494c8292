// Text files: read as UTF-8 (else Windows-1252), split into lines, written as UTF-8 atomically.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {

// IsValidUtf8: well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool IsValidUtf8(std::string_view bytes);
// Cp1252ToUtf8: each byte as its Windows-1252 character; the five unassigned bytes become U+FFFD.
std::string Cp1252ToUtf8(std::string_view bytes);
// Utf8ToCp1252: the single-byte text for files that must be written in that code page; characters it
// cannot hold become "?".
std::string Utf8ToCp1252(std::string_view utf8);
// DecodeText: file bytes to UTF-8: a UTF-8 BOM is dropped; UTF-16 with a BOM is converted; valid
// UTF-8 is kept; anything else is read as Windows-1252.
std::string DecodeText(std::string_view bytes);
// Utf16LeToUtf8: little-endian UTF-16 bytes (no BOM) to UTF-8; lone surrogates become U+FFFD.
std::string Utf16LeToUtf8(std::string_view bytes);
// Utf8ToUtf16Le: UTF-8 to little-endian UTF-16 bytes; malformed bytes become U+FFFD.
std::string Utf8ToUtf16Le(std::string_view utf8);

// SplitLines: lines ended by CR LF, LF or CR; a final line break makes no empty last line.
std::vector<std::string> SplitLines(std::string_view text);

// The line breaks of a text, kept so that lines read from a file are written back with the breaks
// the file had: Break is the first break the text holds ("\r\n", "\n" or "\r"; the platform's "\n"
// when it holds none), FinalBreak whether its last line ends with one. A new text has the platform's
// breaks throughout.
struct TLineEnds {
    std::string Break = "\n";
    bool FinalBreak = true;
};
TLineEnds LineEndsOf(std::string_view text);
// JoinLines: the lines with ends.Break between them and, when ends.FinalBreak, after the last one.
std::string JoinLines(const std::vector<std::string>& lines, const TLineEnds& ends);
// The same for count lines handed out by line(i), without a copy of each.
std::string JoinLines(size_t count, const std::function<std::string_view(size_t)>& line,
                      const TLineEnds& ends);

// ReadTextFile: the decoded text of a file; false (text empty, error set) when it cannot be read.
bool ReadTextFile(const std::string& fileName, std::string& text, std::string* error = nullptr);
// ReadFileBytes: the raw bytes of a file; false when it cannot be read.
bool ReadFileBytes(const std::string& fileName, std::string& bytes, std::string* error = nullptr);
// WriteFileAtomic: writes bytes to a temporary file beside fileName, flushes it and renames it over
// fileName, so a crash leaves the old file or the new one. False (error set) when any step fails.
bool WriteFileAtomic(const std::string& fileName, std::string_view bytes, std::string* error = nullptr);

} // namespace vcl
