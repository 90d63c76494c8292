// The laser scanner's mesh and files: the triangle mesh between neighbouring scan lines, the ".asc"
// point file, the STL model file and the crop of a model at a height.
#pragma once

#include "platform/scene/Mesh.h"
#include "platform/scene/MultiPolygon.h"

#include <string>

// How the lines were scanned: it decides the windings of the triangles between them.
enum TScanMeshKind { smkLinearX, smkLinearY, smkRotaryPositive, smkRotaryNegative };

// Two triangles for every neighbouring point pair of lines a and b; the shorter line's last point
// stands in for its missing ones. Nothing is added when either line is empty or the longer has fewer
// than two points.
void AddContoursToModel(const gls::TGLContour& A, const gls::TGLContour& B, TScanMeshKind Kind,
                        gls::TMeshObject& Mesh);
// Replaces the model's mesh objects by one triangle mesh of all neighbouring line pairs.
void CreateMeshFrom(const gls::TGLMultiPolygon& Lines, TScanMeshKind Kind, gls::TGLFreeForm& Model);

// The point file: one "X,Y,Z" line of four decimals per point, CR LF ended, "." always; written to a
// temporary file first. False with the reason when it cannot be written.
std::string PointCloudText(const gls::TGLMultiPolygon& Lines);
bool SavePointCloud(const std::string& FileName, const gls::TGLMultiPolygon& Lines,
                    std::string* Error = nullptr);

// True when the name ends in ".STL" in any case.
bool IsSTLName(const std::string& FileName);
// Binary STL of every triangle of the model, written to a temporary file first.
bool SaveModelSTL(const std::string& FileName, gls::TGLFreeForm& Model, std::string* Error = nullptr);

// Replaces Out's mesh objects by what of In lies below the clip height (Above: the part above is cleared)
// or above it, closing the cut with caps facing out of the kept part when Cap is set.
void CropModel(bool Above, bool Cap, gls::TGLFreeForm& Out, const gls::TGLFreeForm& In, float ClipHeight);
