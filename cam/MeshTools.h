// Triangle-list meshes of free-form models: centring, extents, adding, cutting at a height, baking the
// model's matrix, chaining cut segments into contours, mirroring and turning upside down.
#pragma once

#include "platform/scene/Mesh.h"
#include "platform/scene/MultiPolygon.h"
#include "platform/scene/VectorLists.h"

// End-point matching tolerance of CreateContoursFromLines.
inline constexpr float TOL = 0.00001f;

void Centre3DModel(gls::TGLFreeForm& AModel, bool CentreX, bool CentreY, bool CentreZ);
// World box of the model; left as it was when the model has no mesh objects.
void Find3DModelExtents(const gls::TGLFreeForm& AModel, gls::TAffineVector& ModelMin,
                        gls::TAffineVector& ModelMax);
void AddVerticesToMesh(const gls::TAffineVectorList& Vertices, gls::TGLFreeForm& FreeForm, bool AddNew);
void AddTriListToMesh(const gls::TIntegerList& TriList, const gls::TAffineVectorList& Vertices,
                      gls::TGLFreeForm& FreeForm);
void AddTesselatedPolygonsToMesh(const gls::TPolygonList& PolyGons, gls::TGLFreeForm& FreeForm,
                                 bool InvertNormal);
void SplitVerticesZ(const gls::TAffineVectorList& Vertices, gls::TIntegerList& AboveList,
                    gls::TIntegerList& BelowList, gls::TIntegerList& OnList, float ZHeight);
void SplitTrianglesInListZ(const gls::TIntegerList& VIndexList, const gls::TAffineVectorList& Vertices,
                           gls::TAffineVectorList& VerticesAbove, gls::TAffineVectorList& VerticesBelow,
                           gls::TAffineVectorList& AddedPoints, float ZHeight);
// Bakes the model's local matrix into its vertices; normals are turned only and stay unit length.
void ApplyMatrixToMesh(gls::TGLFreeForm& AFreeForm);
void CreateContoursFromLines(const gls::TAffineVectorList& VertexList, gls::TGLMultiPolygon& MultiPoly);
void MirrorMeshAboutZ(gls::TGLFreeForm& FreeForm, float ZHeight, float Offset);
void InvertMesh(gls::TGLFreeForm& FreeForm);
