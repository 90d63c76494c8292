/*
 * Turns mesh objects into plain triangles, logs vertex edits made in place, and loads meshes from
 * files. TriangleIndices is the shared step: it unrolls the drawing modes into one index list,
 * from which counting, normals and geometry are all worked out. Both loading paths read into a
 * local list and end in TakeMeshes, which swaps the list in, centres it and reports the change. A
 * load that fails stops before that point.
 */
#include "platform/scene/Mesh.h"

#include "platform/scene/MeshFiles.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace gls {

namespace {
// The length of each mesh object's change log. A reader that falls further behind has to send all
// vertices again.
constexpr size_t kKeptRanges = 64;
} // namespace

// With spans of 2 and 5 vertices inside a range of 20, the result is 7; without spans it is the
// full 20.
int TVertexRange::SentCount() const {
    if (Spans.empty()) return Count;
    int n = 0;
    for (const auto& s : Spans)
        n += s.Count;
    return n;
}

// An empty change takes no serial, so readers see nothing new. After 70 changes the log holds
// serials 7 to 70: a reader at 6 can catch up from it, one at 5 cannot.
void TMeshObject::MarkVerticesChanged(int first, int count) {
    if (count <= 0) return;
    ranges_.push_back({++serial_, first, count, {}});
    if (ranges_.size() > kKeptRanges) ranges_.erase(ranges_.begin());
}

void TMeshObject::MarkVerticesChanged(std::vector<TVertexSpan> spans) {
    std::erase_if(spans, [](const TVertexSpan& s) { return s.Count <= 0; });
    if (spans.empty()) return;
    // The enclosing range comes from the first and last span alone, which is why they must be
    // sorted. Spans 3..5 and 10..11 give first 3, count 9.
    const int first = spans.front().First, count = spans.back().First + spans.back().Count - first;
    // A single span equals its enclosing range, and an empty list already means the whole range
    // changed.
    if (spans.size() == 1) spans.clear();
    ranges_.push_back({++serial_, first, count, std::move(spans)});
    if (ranges_.size() > kKeptRanges) ranges_.erase(ranges_.begin());
}

// An index outside the vertex list drops just the triangle that uses it. Leftover indices that do
// not complete a triangle or quad are ignored.
std::vector<int32_t> TMeshObject::TriangleIndices() const {
    std::vector<int32_t> out;
    const int nv = Vertices.Count();
    auto emit = [&](int a, int b, int c) {
        if (a < 0 || b < 0 || c < 0 || a >= nv || b >= nv || c >= nv) return; // bad index: skipped
        out.insert(out.end(), {a, b, c});
    };
    auto unroll = [&](TFaceGroupMeshMode mode, auto index, int n) {
        switch (mode) {
        case fgmmTriangles:
            for (int i = 0; i + 2 < n; i += 3)
                emit(index(i), index(i + 1), index(i + 2));
            break;
        case fgmmTriangleStrip:
            for (int i = 0; i + 2 < n; ++i)
                if (i % 2 == 0)
                    emit(index(i), index(i + 1), index(i + 2));
                else
                    emit(index(i + 1), index(i), index(i + 2));
            break;
        case fgmmTriangleFan:
            // Corner 0 is shared by the whole fan: five corners give (0,1,2), (0,2,3) and (0,3,4).
            for (int i = 1; i + 1 < n; ++i)
                emit(index(0), index(i), index(i + 1));
            break;
        case fgmmQuads:
            for (int i = 0; i + 3 < n; i += 4) {
                emit(index(i), index(i + 1), index(i + 2));
                emit(index(i), index(i + 2), index(i + 3));
            }
            break;
        }
    };
    if (Mode == momFaceGroups) {
        for (const auto& fg : FaceGroups)
            unroll(
                fg.Mode, [&](int i) { return fg.VertexIndices[i]; }, fg.VertexIndices.Count());
    } else {
        // Without face groups the vertices are their own indices, so the callback returns its
        // argument.
        unroll(
            Mode == momTriangles ? fgmmTriangles : fgmmTriangleStrip, [](int i) { return i; }, nv);
    }
    return out;
}

// Builds the full index list to count it, so triangles with bad indices are left out and the cost
// grows with the mesh.
int TMeshObject::TriangleCount() const {
    return static_cast<int>(TriangleIndices().size() / 3);
}

void TMeshObject::BuildNormals() {
    Normals.Clear();
    Normals.SetCount(Vertices.Count());
    const auto idx = TriangleIndices();
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
        const auto& a = Vertices[idx[i]];
        // The cross product is left unnormalised on purpose: its length is twice the triangle's
        // area, so larger faces pull the vertex normal further. Normalize comes after all faces
        // are summed.
        const auto n = VectorCrossProduct(Vertices[idx[i + 1]] - a, Vertices[idx[i + 2]] - a);
        for (int k = 0; k < 3; ++k)
            Normals[idx[i + k]] += n;
    }
    Normals.Normalize();
}

void TGLBaseMesh::BuildGeometry(TGeometry& out) const {
    for (const auto& mo : MeshObjects) {
        if (!mo.Visible) continue;
        const auto idx = mo.TriangleIndices();
        // Normals, texture points and colours are used just when there is one per vertex, since
        // they share the vertex index. Otherwise the face normal, a default texture point or no
        // colour takes their place.
        const bool normals = mo.Normals.Count() == mo.Vertices.Count();
        const bool tex = mo.TexCoords.Count() == mo.Vertices.Count();
        const bool colours = mo.Colors.Count() == mo.Vertices.Count() && mo.Colors.Count() > 0;
        for (size_t i = 0; i + 2 < idx.size(); i += 3) {
            const auto &a = mo.Vertices[idx[i]], &b = mo.Vertices[idx[i + 1]], &c = mo.Vertices[idx[i + 2]];
            const auto flat = CalcPlaneNormal(a, b, c);
            auto N = [&](int k) { return normals ? mo.Normals[idx[i + k]] : flat; };
            auto T = [&](int k) { return tex ? mo.TexCoords[idx[i + k]] : TTexPoint{}; };
            // TriColor runs parallel to TriPos. Triangles added earlier without colours are padded
            // with white first, or these colours would land on the wrong corners.
            if (colours && out.TriColor.size() < out.TriPos.size())
                out.TriColor.resize(out.TriPos.size(), TColorVector{1, 1, 1, 1});
            out.AddTriangle(a, b, c, N(0), N(1), N(2), T(0), T(1), T(2));
            if (colours)
                for (int k = 0; k < 3; ++k)
                    out.TriColor.push_back(mo.Colors[idx[i + k]]);
        }
    }
}

// Objects without vertices are skipped, so they cannot pull the box towards a point they do not
// have. Hidden objects do count.
void TGLBaseMesh::GetExtents(TAffineVector& min, TAffineVector& max) const {
    bool any = false;
    for (const auto& mo : MeshObjects) {
        if (mo.Vertices.Count() == 0) continue;
        TAffineVector a, b;
        mo.GetExtents(a, b);
        if (!any) min = a, max = b;
        for (int i = 0; i < 3; ++i) {
            min[i] = std::min(min[i], a[i]);
            max[i] = std::max(max[i], b[i]);
        }
        any = true;
    }
    if (!any) min = max = {};
}

// The box is zero when there are no vertices; the result tells that case from a real box of no
// size.
bool TGLBaseMesh::LocalExtents(TAffineVector& min, TAffineVector& max) const {
    GetExtents(min, max);
    for (const auto& mo : MeshObjects)
        if (mo.Vertices.Count() > 0) return true;
    return false;
}

int TGLBaseMesh::TriangleCount() const {
    int n = 0;
    for (const auto& mo : MeshObjects)
        n += mo.TriangleCount();
    return n;
}

void TGLBaseMesh::PerformAutoCentering() {
    if (AutoCentering.none()) return;
    TAffineVector min, max;
    GetExtents(min, max);
    TAffineVector shift;
    // An axis running from 2 to 6 gets shift -4 and ends at -2 to 2. One shift serves all mesh
    // objects, so they keep their places relative to each other.
    for (int i = 0; i < 3; ++i)
        if (AutoCentering.test(i)) shift[i] = -(min[i] + max[i]) / 2;
    for (auto& mo : MeshObjects)
        mo.Vertices.Translate(shift);
    StructureChanged();
}

bool TGLFreeForm::LoadFromFile(const std::string& fileName, std::string* error) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot open " + fileName;
        return false;
    }
    // A stream reader takes precedence and gets the open file itself. If it fails, the byte
    // readers are not tried.
    if (const auto reader = FindVectorStreamReader(fileName)) {
        std::string why;
        std::vector<TMeshObject> meshes;
        if (!reader(in, meshes, why)) {
            if (error) *error = why;
            return false;
        }
        TakeMeshes(std::move(meshes));
        return true;
    }
    // Read in one piece of the file's size (a file that is still growing is read to its end).
    std::vector<uint8_t> bytes;
    in.seekg(0, std::ios::end);
    // If the position cannot be told this is -1; the block below is skipped and the final insert
    // reads everything.
    const std::streamoff size = in.tellg();
    in.seekg(0);
    if (size > 0) {
        bytes.resize(static_cast<size_t>(size));
        in.read(reinterpret_cast<char*>(bytes.data()), size);
        // Cuts the buffer to what was really read, so a file that shrank meanwhile leaves no tail
        // of zeros.
        bytes.resize(static_cast<size_t>(in.gcount()));
    }
    in.clear();
    bytes.insert(bytes.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return LoadFromBytes(fileName, bytes.data(), bytes.size(), error);
}

bool TGLFreeForm::LoadFromBytes(const std::string& fileName, const uint8_t* data, size_t size,
                                std::string* error) {
    const auto reader = FindVectorFileReader(fileName);
    std::string why;
    // Set beforehand, so a missing reader and a failing one share the error exit below.
    if (!reader) why = "no reader for the file " + fileName;
    std::vector<TMeshObject> meshes;
    if (reader && reader(data, size, meshes, why)) {
        TakeMeshes(std::move(meshes));
        return true;
    }
    if (error) *error = why;
    return false;
}

void TGLFreeForm::TakeMeshes(std::vector<TMeshObject> meshes) {
    MeshObjects = std::move(meshes);
    PerformAutoCentering();
    // Needed even after centring, which returns without reporting anything when no axis is chosen.
    StructureChanged();
}

} // namespace gls
