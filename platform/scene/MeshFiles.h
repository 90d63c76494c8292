// Readers of mesh files, found by file extension: binary and ASCII STL, Wavefront OBJ, 3D Studio. A reader
// turns bytes into mesh objects or refuses bad data (counts past the end, numbers that are not finite,
// indices out of range) without reading past the buffer.
#pragma once

#include "platform/scene/Mesh.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace gls {

using TVectorFileReader =
    std::function<bool(const uint8_t* data, size_t size, std::vector<TMeshObject>& out, std::string& error)>;

// A reader of a file's stream (at its start), for formats read a block at a time: a large file is then
// never held whole.
using TVectorStreamReader =
    std::function<bool(std::istream& in, std::vector<TMeshObject>& out, std::string& error)>;

// Registers a reader for an extension (".stl", any letter case); a later registration replaces it.
void RegisterVectorFileFormat(const std::string& extension, TVectorFileReader reader,
                              const std::string& description = "");
// Registers a stream reader beside an extension's reader; files are then loaded through it. A later
// RegisterVectorFileFormat for the extension drops it.
void RegisterVectorStreamReader(const std::string& extension, TVectorStreamReader reader);
// The stream reader for a file name by its extension; empty when none is registered.
TVectorStreamReader FindVectorStreamReader(const std::string& fileName);
// The description a format was registered with ("" when none or not registered).
std::string VectorFileFormatDescription(const std::string& extension);
// The reader for a file name by its extension; empty when none is registered.
TVectorFileReader FindVectorFileReader(const std::string& fileName);

bool ReadSTL(const uint8_t* data, size_t size, std::vector<TMeshObject>& out, std::string& error);
bool ReadOBJ(const uint8_t* data, size_t size, std::vector<TMeshObject>& out, std::string& error);
// The triangle meshes of a .3ds file as one triangle list.
bool Read3DS(const uint8_t* data, size_t size, std::vector<TMeshObject>& out, std::string& error);

} // namespace gls
