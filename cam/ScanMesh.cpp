/*
 * Joins neighbouring scan lines into triangles and writes the points or the finished model to
 * disk. CreateMeshFrom hands each pair of consecutive lines to AddContoursToModel, which appends
 * three vertices and three equal normals per triangle; triangles share no vertices, so the mesh is
 * flat shaded and needs no index list. Both savers build the whole file in memory before
 * WriteFileAtomic sees it.
 */
#include "cam/ScanMesh.h"

#include "cam/CropMesh.h"
#include "core/GLFileSTL_MORVANE.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TextFile.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>

using gls::TAffineVector;

namespace {

// Cross product of p2 - p1 and p3 - p1, so the order of the corners decides the facing: (0,0,0),
// (1,0,0), (0,1,0) gives (0,0,1), and swapping the last two gives (0,0,-1).
TAffineVector PlaneNormal(const TAffineVector& p1, const TAffineVector& p2, const TAffineVector& p3) {
    const double ux = p2.X - p1.X, uy = p2.Y - p1.Y, uz = p2.Z - p1.Z;
    const double vx = p3.X - p1.X, vy = p3.Y - p1.Y, vz = p3.Z - p1.Z;
    const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    // Collinear or coinciding corners have no normal; a zero vector avoids dividing by 0.
    if (len == 0) return {0, 0, 0};
    return {float(nx / len), float(ny / len), float(nz / len)};
}

void AddTriangle(gls::TMeshObject& Mesh, const TAffineVector& p1, const TAffineVector& p2,
                 const TAffineVector& p3) {
    const TAffineVector n = PlaneNormal(p1, p2, p3);
    for (const TAffineVector* p : {&p1, &p2, &p3}) {
        Mesh.Vertices.Add(*p);
        Mesh.Normals.Add(n);
    }
}

} // namespace

void AddContoursToModel(const gls::TGLContour& A, const gls::TGLContour& B, TScanMeshKind Kind,
                        gls::TMeshObject& Mesh) {
    const int32_t na = A.Nodes.Count(), nb = B.Nodes.Count();
    const int32_t n = std::max(na, nb);
    if (n < 2 || na == 0 || nb == 0) return;
    // With 3 points in A and 5 in B, a(3) and a(4) are both A's point 2: the triangle using A0 and
    // A1 then has no area and is stored with a zero normal.
    auto a = [&](int32_t i) { return A.Nodes[std::min(i, na - 1)]; };
    auto b = [&](int32_t i) { return B.Nodes[std::min(i, nb - 1)]; };
    for (int32_t i = 0; i + 1 < n; ++i) {
        const TAffineVector A0 = a(i), A1 = a(i + 1), B1 = b(i + 1), B0 = b(i);
        // Every kind splits the quad along A0-B1; only the facing differs. smkLinearX and
        // smkRotaryNegative wind alike, the other two the opposite way.
        switch (Kind) {
        case smkLinearX:
            AddTriangle(Mesh, A0, B1, B0);
            AddTriangle(Mesh, A1, B1, A0);
            break;
        case smkLinearY:
        case smkRotaryPositive:
            AddTriangle(Mesh, A0, B1, A1);
            AddTriangle(Mesh, B0, B1, A0);
            break;
        case smkRotaryNegative:
            AddTriangle(Mesh, A0, A1, B1);
            AddTriangle(Mesh, B0, A0, B1);
            break;
        }
    }
}

void CreateMeshFrom(const gls::TGLMultiPolygon& Lines, TScanMeshKind Kind, gls::TGLFreeForm& Model) {
    Model.MeshObjects.clear();
    gls::TMeshObject& mesh = Model.MeshObjects.emplace_back();
    mesh.Mode = gls::momTriangles;
    // Written as i + 1 < size because size() - 1 would wrap round for an empty list. Fewer than
    // two lines leave one empty mesh.
    for (size_t i = 0; i + 1 < Lines.Contours.size(); ++i)
        AddContoursToModel(Lines.Contours[i], Lines.Contours[i + 1], Kind, mesh);
    Model.StructureChanged();
}

std::string PointCloudText(const gls::TGLMultiPolygon& Lines) {
    std::string text;
    for (const gls::TGLContour& c : Lines.Contours)
        for (int32_t i = 0; i < c.Nodes.Count(); ++i) {
            const TAffineVector& p = c.Nodes[i];
            text += vcl::Format("%4.4f,%4.4f,%4.4f", double(p.X), double(p.Y), double(p.Z));
            text += "\r\n";
        }
    return text;
}

bool SavePointCloud(const std::string& FileName, const gls::TGLMultiPolygon& Lines, std::string* Error) {
    return vcl::WriteFileAtomic(FileName, PointCloudText(Lines), Error);
}

bool IsSTLName(const std::string& FileName) {
    // Only the last extension counts: "part.stl.asc" is refused, and so is a file named just
    // ".stl", which has no extension.
    const std::string ext = std::filesystem::path(FileName).extension().string();
    return vcl::UpperCase(ext) == ".STL";
}

bool SaveModelSTL(const std::string& FileName, gls::TGLFreeForm& Model, std::string* Error) {
    std::ostringstream out;
    TGLSTLVectorFile(Model).SaveToStream(out);
    return vcl::WriteFileAtomic(FileName, out.str(), Error);
}

// CropMesh takes the source before the target, the reverse of the order here.
void CropModel(bool Above, bool Cap, gls::TGLFreeForm& Out, const gls::TGLFreeForm& In, float ClipHeight) {
    // Cropping above keeps what lies below.
    CropMesh(Above, Cap, false, In, Out, ClipHeight);
}
