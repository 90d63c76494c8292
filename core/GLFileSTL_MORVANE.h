// STL mesh files for free-form meshes: ASCII (tolerant keywords) and binary read, the form judged from
// the bytes; binary written.
#pragma once

#include "platform/scene/Mesh.h"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>

// The reasons a read fails (the first four are the ASCII form's own).
inline constexpr const char* STLInvalidNormal = "Invalid Normal";
inline constexpr const char* STLInvalidVertex = "Invalid Vertex";
inline constexpr const char* STLEndOfLoop = "End of Loop Not Found";
inline constexpr const char* STLEndOfFacet = "End of Facet Not found";
inline constexpr const char* STLUnexpectedEnd = "Unexpected end of file";
inline constexpr const char* STLShortHeader = "File too short for an STL header";

class TGLSTLVectorFile {
public:
    explicit TGLSTLVectorFile(gls::TGLBaseMesh& owner) : owner_(owner) {}

    static bool CanRead() { return true; }
    static bool CanWrite() { return true; }

    // Reads one model from the stream's position to its end and appends it as a new mesh object of
    // the owner. A failed read adds no mesh object and keeps its reason in LastError.
    void LoadFromStream(std::istream& stream);
    // Writes every triangle of the owner as binary STL, in the mesh's own co-ordinates.
    void SaveToStream(std::ostream& stream) const;
    // Why the last load failed; empty after a load that succeeded.
    const std::string& LastError() const { return lastError_; }

    // The reader on bytes: fills one mesh object (triangle mode, one stated normal per vertex), or
    // returns false with the reason. Text that does not begin with "solid" gives an empty mesh object.
    static bool ReadBytes(const uint8_t* data, size_t size, gls::TMeshObject& out, std::string& error);
    // The same from the stream's position to its end, read a block at a time (text is read twice: its
    // lines are counted first); a stream that cannot seek is read whole first.
    static bool ReadStream(std::istream& stream, gls::TMeshObject& out, std::string& error);
    // True when the first 1024 bytes hold a byte of 14-31 or 127-255.
    static bool LooksBinary(const uint8_t* data, size_t size);

private:
    gls::TGLBaseMesh& owner_;
    std::string lastError_;
};

// Makes the free form's loader read ".stl" files with TGLSTLVectorFile ("Stereolithography files").
// Programs call it at start; calling it again changes nothing.
void RegisterSTLVectorFile();
