// Meshes: mesh objects with vertex-index face groups and triangle strips, the base mesh that holds
// them, and the free form that loads them from STL or OBJ data.
#pragma once

#include "platform/scene/SceneObject.h"
#include "platform/scene/VectorLists.h"

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

namespace gls {

enum TFaceGroupMeshMode { fgmmTriangles, fgmmTriangleStrip, fgmmTriangleFan, fgmmQuads };

struct TFGVertexIndexList {
    TFaceGroupMeshMode Mode = fgmmTriangles;
    TIntegerList VertexIndices;
    std::string MaterialName; // library material of the group; empty = the object's material
    bool operator==(const TFGVertexIndexList&) const = default;
};

// momTriangles and momTriangleStrip draw the vertices in order; momFaceGroups draws the face groups.
enum TMeshObjectMode { momTriangles, momTriangleStrip, momFaceGroups };

// Vertices First .. First+Count-1.
struct TVertexSpan {
    int First = 0, Count = 0;
    bool operator==(const TVertexSpan&) const = default;
};

// A range of vertices whose values changed (not their number); the renderer sends only these again.
// When Spans is not empty only the vertices of its spans (sorted, apart, all within the range)
// changed, and only they are sent.
struct TVertexRange {
    uint64_t Serial = 0;
    int First = 0, Count = 0;
    std::vector<TVertexSpan> Spans;
    // The vertices to send again.
    int SentCount() const;
};

class TMeshObject {
public:
    std::string Name;
    TMeshObjectMode Mode = momTriangles;
    bool Visible = true;
    TAffineVectorList Vertices, Normals;
    TTexPointList TexCoords;
    TVectorList Colors;
    std::vector<TFGVertexIndexList> FaceGroups;

    // Vertex values from first to first+count-1 changed in place.
    void MarkVerticesChanged(int first, int count);
    // Only the vertices of spans changed (sorted and apart); an empty list changes nothing.
    void MarkVerticesChanged(std::vector<TVertexSpan> spans);
    // Serial of the last change and the recent ranges (oldest first); a reader that has seen serial s
    // applies the ranges with a larger serial, or sends everything when the oldest kept is past s+1.
    uint64_t ChangeSerial() const { return serial_; }
    const std::vector<TVertexRange>& RecentChanges() const { return ranges_; }

    int TriangleCount() const;
    // The triangles as vertex indices, three per triangle, strips and fans unrolled with the
    // orientation of their first triangle.
    std::vector<int32_t> TriangleIndices() const;
    // Smooth vertex normals from the faces (area weighted).
    void BuildNormals();
    void GetExtents(TAffineVector& min, TAffineVector& max) const { Vertices.GetExtents(min, max); }

private:
    uint64_t serial_ = 0;
    std::vector<TVertexRange> ranges_;
};

enum TMeshAutoCentering { macCenterX, macCenterY, macCenterZ };
using TMeshAutoCenterings = std::bitset<3>;

class TGLBaseMesh : public TGLBaseSceneObject {
    GLS_OBJECT(TGLBaseMesh)
    std::vector<TMeshObject> MeshObjects;
    TMeshAutoCenterings AutoCentering;
    // Normals: when a mesh object has none, the renderer uses these per-face ones.
    void BuildGeometry(TGeometry& out) const override;
    bool LocalExtents(TAffineVector& min, TAffineVector& max) const override;
    void GetExtents(TAffineVector& min, TAffineVector& max) const;
    int TriangleCount() const;
    // Vertex values of one mesh object changed in place: marks the range and repaints the viewers,
    // which send only that range again.
    void VerticesChanged(int meshObject, int first, int count) {
        MeshObjects[meshObject].MarkVerticesChanged(first, count);
        NotifyScene();
    }
    void VerticesChanged(int meshObject, std::vector<TVertexSpan> spans) {
        MeshObjects[meshObject].MarkVerticesChanged(std::move(spans));
        NotifyScene();
    }
    // Moves every vertex so that the extents are centred on the axes AutoCentering names.
    void PerformAutoCentering();
};

// A mesh read from a file (STL binary or ASCII, Wavefront OBJ), the reader chosen by the extension.
class TGLFreeForm : public TGLBaseMesh {
    GLS_OBJECT(TGLFreeForm)
    // Replace the meshes by the file's; on an error the current meshes stay and false comes back.
    bool LoadFromFile(const std::string& fileName, std::string* error = nullptr);
    // The same from bytes; fileName only selects the reader by its extension.
    bool LoadFromBytes(const std::string& fileName, const uint8_t* data, size_t size,
                       std::string* error = nullptr);

private:
    void TakeMeshes(std::vector<TMeshObject> meshes);
};

} // namespace gls
