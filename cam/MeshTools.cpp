/*
 * Works on models whose vertices are stored as a plain list, three in a row for each triangle. The
 * adding functions share one helper that stores a triangle with its flat normal, so vertex order
 * decides which way a face points. For a cut, triangles are first sorted by height into index
 * lists, listed triangles are then split at the plane, and loose segments given as point pairs can
 * be chained into contours. Results go into the caller's model or lists, and nothing is kept
 * between calls.
 */
#include "cam/MeshTools.h"

#include "cam/VectorUtils.h"
#include "platform/app/Dialogs.h"

#include <vector>

using namespace gls;

namespace {

void TranslateVertices(TGLFreeForm& model, const TAffineVector& delta) {
    for (TMeshObject& m : model.MeshObjects)
        m.Vertices.Translate(delta);
}

// The reference holds only until the next mesh object is added, which may move the stored ones.
TMeshObject& NewMeshObject(TGLFreeForm& model) {
    model.MeshObjects.emplace_back();
    return model.MeshObjects.back();
}

// The normal comes from the order a, b, c and is stored three times, keeping one normal per
// vertex; swapping two corners turns the face over.
void AppendTriangle(TMeshObject& m, const TAffineVector& a, const TAffineVector& b, const TAffineVector& c) {
    const TAffineVector n = CalcPlaneNormal(a, b, c);
    m.Vertices.Add(a);
    m.Vertices.Add(b);
    m.Vertices.Add(c);
    for (int i = 0; i < 3; ++i)
        m.Normals.Add(n);
}

// Both tests run for each axis because the first point has to set both ends of an inverted
// starting box.
void Widen(const TAffineVector& p, TAffineVector& lo, TAffineVector& hi) {
    for (int i = 0; i < 3; ++i) {
        if (p[i] < lo[i]) lo[i] = p[i];
        if (p[i] > hi[i]) hi[i] = p[i];
    }
}

} // namespace

// Shifts the minimum corner to the origin, so the second reading of hi is the size, then moves the
// chosen axes back by half of it. X from 10 to 30 becomes 0 to 20, then -10 to 10; an axis not
// chosen starts at 0.
void Centre3DModel(TGLFreeForm& AModel, bool CentreX, bool CentreY, bool CentreZ) {
    TAffineVector lo, hi;
    AModel.GetExtents(lo, hi);
    TranslateVertices(AModel, -lo);
    AModel.GetExtents(lo, hi);
    const TAffineVector c{CentreX ? hi.X : 0, CentreY ? hi.Y : 0, CentreZ ? hi.Z : 0};
    TranslateVertices(AModel, -(c * 0.5f));
}

void Find3DModelExtents(const TGLFreeForm& AModel, TAffineVector& ModelMin, TAffineVector& ModelMax) {
    if (AModel.MeshObjects.empty()) return;
    // The box starts inside out so that the first vertex replaces both ends; if no vertex is
    // counted it stays that way.
    ModelMax = {-1e9f, -1e9f, -1e9f};
    ModelMin = {1e9f, 1e9f, 1e9f};
    // The local matrix already carries the model's position.
    const TMatrix m = AModel.LocalMatrix();
    for (const TMeshObject& mesh : AModel.MeshObjects) {
        if (mesh.Mode != momFaceGroups) {
            for (const TAffineVector& v : mesh.Vertices)
                Widen(PointTransform(v, m), ModelMin, ModelMax);
            continue;
        }
        // With face groups, only the first group is read, and it must hold plain triangles;
        // otherwise the user is told and this mesh adds nothing to the box.
        if (mesh.FaceGroups.empty() || mesh.FaceGroups.front().Mode != fgmmTriangles) {
            vcl::ShowMessage(
                "Cannot understand this type of 3D mesh\nResave 3DS or STL file with Triangle Mesh "
                "structure");
            continue;
        }
        for (int32_t i : mesh.FaceGroups.front().VertexIndices)
            if (i >= 0 && i < mesh.Vertices.Count())
                Widen(PointTransform(mesh.Vertices[i], m), ModelMin, ModelMax);
    }
}

// With AddNew false the triangles join the last mesh object, or a new one if the model has none.
// One or two leftover vertices at the end are ignored.
void AddVerticesToMesh(const TAffineVectorList& Vertices, TGLFreeForm& FreeForm, bool AddNew) {
    TMeshObject& m =
        AddNew || FreeForm.MeshObjects.empty() ? NewMeshObject(FreeForm) : FreeForm.MeshObjects.back();
    for (int32_t i = 0; i + 2 < Vertices.Count(); i += 3)
        AppendTriangle(m, Vertices[i], Vertices[i + 1], Vertices[i + 2]);
}

// A triangle with any index outside Vertices is dropped whole, so the remaining triples stay
// aligned.
void AddTriListToMesh(const TIntegerList& TriList, const TAffineVectorList& Vertices, TGLFreeForm& FreeForm) {
    TMeshObject& m = NewMeshObject(FreeForm);
    auto valid = [&](int32_t i) { return i >= 0 && i < Vertices.Count(); };
    for (int32_t t = 0; t + 2 < TriList.Count(); t += 3) {
        const int32_t i = TriList[t], j = TriList[t + 1], k = TriList[t + 2];
        if (valid(i) && valid(j) && valid(k)) AppendTriangle(m, Vertices[i], Vertices[j], Vertices[k]);
    }
}

// Each loop is read as finished triangles, not as an outline, and gets its own mesh object.
// InvertNormal swaps the last two corners, which reverses the computed normal.
void AddTesselatedPolygonsToMesh(const TPolygonList& PolyGons, TGLFreeForm& FreeForm, bool InvertNormal) {
    for (const TPointLoop& tris : PolyGons) {
        TMeshObject& m = NewMeshObject(FreeForm);
        for (size_t i = 0; i + 2 < tris.size(); i += 3) {
            if (InvertNormal)
                AppendTriangle(m, tris[i], tris[i + 2], tris[i + 1]);
            else
                AppendTriangle(m, tris[i], tris[i + 1], tris[i + 2]);
        }
    }
}

// Files vertex indices, not points, in threes. Only triangles strictly above or strictly below
// leave OnList: at height 5, corners 6, 7, 8 go above and 1, 2, 3 below, while 5, 6, 7 and 3, 4, 5
// both count as on the plane.
void SplitVerticesZ(const TAffineVectorList& Vertices, TIntegerList& AboveList, TIntegerList& BelowList,
                    TIntegerList& OnList, float ZHeight) {
    for (int32_t i = 0; i + 2 < Vertices.Count(); i += 3) {
        const float a = Vertices[i].Z, b = Vertices[i + 1].Z, c = Vertices[i + 2].Z;
        TIntegerList& to = (a > ZHeight && b > ZHeight && c > ZHeight)      ? AboveList
                           : (a >= ZHeight || b >= ZHeight || c >= ZHeight) ? OnList
                                                                            : BelowList;
        to.Add(i);
        to.Add(i + 1);
        to.Add(i + 2);
    }
}

void SplitTrianglesInListZ(const TIntegerList& VIndexList, const TAffineVectorList& Vertices,
                           TAffineVectorList& VerticesAbove, TAffineVectorList& VerticesBelow,
                           TAffineVectorList& AddedPoints, float ZHeight) {
    auto valid = [&](int32_t i) { return i >= 0 && i < Vertices.Count(); };
    for (int32_t t = 0; t + 2 < VIndexList.Count(); t += 3) {
        const int32_t i = VIndexList[t], j = VIndexList[t + 1], k = VIndexList[t + 2];
        if (valid(i) && valid(j) && valid(k))
            SplitTriangleAtZ(Vertices[i], Vertices[j], Vertices[k], ZHeight, VerticesAbove, VerticesBelow,
                             AddedPoints);
    }
}

// The model's own matrix is not reset here, so the caller must clear it afterwards or the same
// transform applies twice.
void ApplyMatrixToMesh(TGLFreeForm& AFreeForm) {
    const TMatrix m = AFreeForm.LocalMatrix();
    for (TMeshObject& mesh : AFreeForm.MeshObjects) {
        for (TAffineVector& v : mesh.Vertices)
            v = PointTransform(v, m);
        // a normal is a direction: the translation must not move it, and a scale must not stretch it
        for (TAffineVector& n : mesh.Normals)
            n = VectorNormalize(DirectionTransform(n, m));
        mesh.MarkVerticesChanged(0, mesh.Vertices.Count());
    }
}

// Points 2s and 2s+1 are the ends of segment s; an odd count or fewer than two points leaves
// MultiPoly untouched. Ends are matched in X and Y only, so all segments should lie at one height.
// Segments A-B, C-B, C-D, D-A give the nodes A, B, C, D, A: a segment may be walked backwards, and
// a closed chain repeats its first point.
void CreateContoursFromLines(const TAffineVectorList& VertexList, TGLMultiPolygon& MultiPoly) {
    const int32_t count = VertexList.Count();
    if (count < 2 || count % 2 != 0) return;
    const int32_t n = count / 2;
    std::vector<bool> used(static_cast<size_t>(n), false), checked(static_cast<size_t>(n), false);
    auto matches = [](const TAffineVector& a, const TAffineVector& b) {
        return std::fabs(a.X - b.X) < TOL && std::fabs(a.Y - b.Y) < TOL;
    };
    auto nextCandidate = [&] {
        int32_t s = 0;
        while (s < n && (used[static_cast<size_t>(s)] || checked[static_cast<size_t>(s)]))
            ++s;
        return s;
    };
    MultiPoly.Clear();
    TGLContour* contour = &MultiPoly.AddContour();
    int32_t usedCount = 0;
    while (true) {
        const int32_t s0 = nextCandidate();
        if (s0 >= n) break;
        contour->Nodes.Add(VertexList[2 * s0]);
        contour->Nodes.Add(VertexList[2 * s0 + 1]);
        TAffineVector chainEnd = VertexList[2 * s0 + 1];
        used[static_cast<size_t>(s0)] = true;
        ++usedCount;
        // The chain grows only from its end. Segments that do not fit are marked checked, so the
        // search stops once every unused one has been tried.
        for (int32_t s = nextCandidate(); s < n; s = nextCandidate()) {
            const TAffineVector& a = VertexList[2 * s];
            const TAffineVector& b = VertexList[2 * s + 1];
            const bool atA = matches(a, chainEnd);
            if (atA || matches(b, chainEnd)) {
                chainEnd = atA ? b : a;
                contour->Nodes.Add(chainEnd);
                used[static_cast<size_t>(s)] = true;
                ++usedCount;
                // The end has moved, so segments rejected before may fit now.
                std::fill(checked.begin(), checked.end(), false);
            } else {
                checked[static_cast<size_t>(s)] = true;
            }
        }
        // Leaving here avoids a trailing empty contour.
        if (usedCount == n) break;
        std::fill(checked.begin(), checked.end(), false);
        contour = &MultiPoly.AddContour();
    }
}

// Adds a reflected copy of each mesh object and keeps the originals. With ZHeight 10 and Offset 2,
// Z 4 becomes 2 + 10 - (4 - 10) = 18. The count is taken before the loop so that copies are not
// mirrored again.
void MirrorMeshAboutZ(TGLFreeForm& FreeForm, float ZHeight, float Offset) {
    const size_t existing = FreeForm.MeshObjects.size();
    FreeForm.MeshObjects.reserve(existing * 2);
    for (size_t o = 0; o < existing; ++o) {
        TMeshObject copy;
        const TMeshObject& old = FreeForm.MeshObjects[o];
        auto mirrored = [&](TAffineVector v) {
            v.Z = Offset + ZHeight - (v.Z - ZHeight);
            return v;
        };
        for (int32_t i = 0; i + 2 < old.Vertices.Count(); i += 3) {
            copy.Vertices.Add(mirrored(old.Vertices[i]));
            // Reflection reverses the winding, so the last two corners trade places to restore it.
            copy.Vertices.Add(mirrored(old.Vertices[i + 2]));
            copy.Vertices.Add(mirrored(old.Vertices[i + 1]));
        }
        copy.Normals = old.Normals;
        FreeForm.MeshObjects.push_back(std::move(copy));
    }
}

// Reflects Z about the middle of the model's height, so the range stays the same: for Z from 2 to
// 10 the middle is 6, and 2 becomes 10.
void InvertMesh(TGLFreeForm& FreeForm) {
    TAffineVector lo, hi;
    Find3DModelExtents(FreeForm, lo, hi);
    const float m = hi.Z - (hi.Z - lo.Z) / 2;
    for (TMeshObject& mesh : FreeForm.MeshObjects) {
        for (TAffineVector& v : mesh.Vertices)
            v.Z = m - (v.Z - m);
        mesh.MarkVerticesChanged(0, mesh.Vertices.Count());
    }
}
