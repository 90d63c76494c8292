// 3D Studio (.3ds) models through lib3ds: the triangle meshes of the file as one triangle list.
#include "platform/scene/MeshFiles.h"

#include <lib3ds/file.h>
#include <lib3ds/io.h>
#include <lib3ds/mesh.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace gls {

namespace {

constexpr uint16_t Main = 0x4D4D, Editor = 0x3D3D, NamedObject = 0x4000, TriMesh = 0x4100, Points = 0x4110,
                   Faces = 0x4120, MeshMatrix = 0x4160;
// An id no part of the reader knows: a chunk so marked is passed over.
constexpr uint16_t Skipped = 0xFFFF;

uint16_t Word(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t Dword(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The file's chunks are checked before the library sees them: every chunk lies within its parent,
// the point and face lists within their chunks, and only the chunks of the geometry stay (the rest,
// materials, lights, cameras, key frames and per-face material groups, which the library does not
// check against the lists they index, are marked to be passed over).
class TChunkCheck {
public:
    explicit TChunkCheck(std::vector<uint8_t>& Bytes) : b_(Bytes) {}
    std::string Error;

    bool Run() {
        if (b_.size() < 6 || Word(b_.data()) != Main) return Fail("not a 3DS file (no main chunk)");
        const uint32_t size = Dword(b_.data() + 2);
        if (size < 6 || size > b_.size()) return Fail("the main chunk runs past the end of the file");
        return Children(Main, 6, size, 0);
    }

private:
    std::vector<uint8_t>& b_;
    // The point and face lists of the triangle mesh being checked (the data offsets, 0 when none).
    size_t points_ = 0, faces_ = 0;

    bool Fail(const std::string& Why) {
        Error = "3DS file: " + Why;
        return false;
    }
    static bool Kept(uint16_t Parent, uint16_t Id) {
        switch (Parent) {
        case Main:
            return Id == Editor;
        case Editor:
            return Id == NamedObject;
        case NamedObject:
            return Id == TriMesh;
        case TriMesh:
            return Id == Points || Id == Faces || Id == MeshMatrix;
        default:
            return false;
        }
    }
    bool Children(uint16_t Parent, size_t From, size_t End, int Depth) {
        if (Depth > 8) return Fail("chunks nested too deeply");
        for (size_t at = From; at < End;) {
            if (End - at < 6) return Fail("a chunk header is cut off");
            const uint16_t id = Word(&b_[at]);
            const uint32_t size = Dword(&b_[at + 2]);
            if (size < 6 || size > End - at) return Fail("a chunk runs past its parent");
            const size_t data = at + 6, end = at + size;
            // A mesh keeps its first point list and its first face list: the library would read the
            // faces of one against the points of another.
            const bool again = (id == Points && points_ != 0) || (id == Faces && faces_ != 0);
            if (!Kept(Parent, id) || (Parent == TriMesh && again)) {
                b_[at] = b_[at + 1] = 0xFF;
            } else if (!Chunk(id, data, end, Depth)) {
                return false;
            }
            at = end;
        }
        return true;
    }
    bool Chunk(uint16_t Id, size_t Data, size_t End, int Depth) {
        switch (Id) {
        case Editor:
            return Children(Id, Data, End, Depth + 1);
        case TriMesh: {
            points_ = faces_ = 0;
            if (!Children(Id, Data, End, Depth + 1)) return false;
            // Every corner of a face names a point of the mesh: the library works out the faces'
            // normals from them unchecked.
            if (faces_ == 0) return true;
            const size_t count = points_ == 0 ? 0 : Word(&b_[points_]);
            const size_t n = Word(&b_[faces_]);
            for (size_t f = 0; f < n; ++f)
                for (size_t k = 0; k < 3; ++k)
                    if (Word(&b_[faces_ + 2 + f * 8 + k * 2]) >= count)
                        return Fail("face " + std::to_string(f + 1) + " names a point that does not exist");
            return true;
        }
        case NamedObject: {
            size_t p = Data;
            while (p < End && p - Data < 64 && b_[p] != 0)
                ++p;
            if (p >= End || b_[p] != 0) return Fail("an object name is not ended");
            return Children(Id, p + 1, End, Depth + 1);
        }
        case Points:
            if (End - Data < 2 || 2 + size_t(Word(&b_[Data])) * 12 > End - Data)
                return Fail("a point list runs past its chunk");
            points_ = Data;
            return true;
        case Faces: {
            if (End - Data < 2) return Fail("a face list runs past its chunk");
            const size_t list = 2 + size_t(Word(&b_[Data])) * 8;
            if (list > End - Data) return Fail("a face list runs past its chunk");
            faces_ = Data;
            return Children(Id, Data + list, End, Depth + 1);
        }
        case MeshMatrix:
            if (End - Data < 48) return Fail("a mesh matrix is cut off");
            return true;
        default:
            return true;
        }
    }
};

// The library reads through this: the checked bytes in memory, zeros past their end.
struct TMemoryIo {
    const std::vector<uint8_t>* Bytes = nullptr;
    long Pos = 0;
    bool Failed = false;
};

Lib3dsBool IoError(void* self) {
    return static_cast<TMemoryIo*>(self)->Failed ? LIB3DS_TRUE : LIB3DS_FALSE;
}
long IoSeek(void* self, long offset, Lib3dsIoSeek origin) {
    auto& io = *static_cast<TMemoryIo*>(self);
    const long size = static_cast<long>(io.Bytes->size());
    const long base = origin == LIB3DS_SEEK_SET ? 0 : origin == LIB3DS_SEEK_CUR ? io.Pos : size;
    const long to = base + offset;
    if (to < 0 || to > size) {
        io.Failed = true;
        return -1;
    }
    io.Pos = to;
    return 0;
}
long IoTell(void* self) {
    return static_cast<TMemoryIo*>(self)->Pos;
}
size_t IoRead(void* self, void* buffer, size_t size) {
    auto& io = *static_cast<TMemoryIo*>(self);
    std::memset(buffer, 0, size);
    const size_t left = io.Bytes->size() - static_cast<size_t>(io.Pos);
    const size_t n = std::min(size, left);
    if (n < size) io.Failed = true;
    std::memcpy(buffer, io.Bytes->data() + io.Pos, n);
    io.Pos += static_cast<long>(n);
    return n;
}
size_t IoWrite(void*, const void*, size_t) {
    return 0;
}

} // namespace

bool Read3DS(const uint8_t* data, size_t size, std::vector<TMeshObject>& out, std::string& error) {
    std::vector<uint8_t> bytes(data, data + size);
    TChunkCheck check(bytes);
    if (!check.Run()) {
        error = check.Error;
        return false;
    }
    TMemoryIo mem{&bytes};
    std::unique_ptr<Lib3dsIo, void (*)(Lib3dsIo*)> io(
        lib3ds_io_new(&mem, IoError, IoSeek, IoTell, IoRead, IoWrite), lib3ds_io_free);
    std::unique_ptr<Lib3dsFile, void (*)(Lib3dsFile*)> file(lib3ds_file_new(), lib3ds_file_free);
    if (!io || !file) {
        error = "3DS file: out of memory";
        return false;
    }
    if (!lib3ds_file_read(file.get(), io.get()) || mem.Failed) {
        error = "3DS file: the library could not read it";
        return false;
    }
    TMeshObject mo;
    mo.Name = "3ds";
    mo.Mode = momTriangles;
    for (const Lib3dsMesh* m = file->meshes; m; m = m->next)
        for (Lib3dsDword f = 0; f < m->faces; ++f) {
            TAffineVector v[3];
            for (int k = 0; k < 3; ++k) {
                const Lib3dsWord i = m->faceL[f].points[k];
                if (i >= m->points) {
                    error = "3DS file: face " + std::to_string(f + 1) + " of mesh \"" +
                            std::string(m->name, strnlen(m->name, sizeof m->name)) +
                            "\" names a point that does not exist";
                    return false;
                }
                const float* p = m->pointL[i].pos;
                v[k] = {p[0], p[1], p[2]};
                if (!std::isfinite(v[k].X) || !std::isfinite(v[k].Y) || !std::isfinite(v[k].Z)) {
                    error = "3DS file: a point of mesh \"" +
                            std::string(m->name, strnlen(m->name, sizeof m->name)) +
                            "\" is not a finite number";
                    return false;
                }
            }
            const TAffineVector n = CalcPlaneNormal(v[0], v[1], v[2]);
            for (const auto& p : v) {
                mo.Vertices.Add(p);
                mo.Normals.Add(n);
            }
        }
    if (mo.Vertices.Count() == 0) {
        error = "3DS file: no triangle mesh in the file";
        return false;
    }
    out.clear();
    out.push_back(std::move(mo));
    return true;
}

} // namespace gls
