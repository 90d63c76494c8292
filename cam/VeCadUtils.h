// Drawing clean-up before machining: exploding block inserts and spline polylines with the repairs
// that mirrored inserts need, circles and arcs as chord polylines, thinning polylines, their sense.
#pragma once

#include "platform/devices/Vecad.h"
#include "platform/scene/VectorLists.h"

#include <cstdint>
#include <vector>

// The chord step of arcs and circles turned into polylines.
inline constexpr double ArcPolyStep = 0.15;

void ExplodeAllBlocks(dev::TVecad& VeCad);
void ExplodeSplines(dev::TVecad& VeCad);
void CheckBlockEllipses(dev::TVecad& VeCad, int32_t hEnt, gls::TAffineVectorList& RadList);
void CorrectRadii(dev::TVecad& VeCad, int32_t Count, int32_t StartID, const gls::TAffineVectorList& RadList);
void CorrectMirroredItems(dev::TVecad& VeCad, int32_t Count, int32_t StartID, int32_t hEnt);
void OptimisePolyLine(dev::TVecad& VeCad, int32_t hEntity, double AngleDeviation);
// Explodes one entity without erasing it; circles and arcs become one chord polyline, text its
// letters' outlines.
bool EntityExplode(dev::TVecad& VeCad, int32_t hEnt, int32_t& Count, int32_t& FirstID);
// Identifier of a new open polyline along a circle or arc, 0 for an ellipse or past the point budget.
int32_t CreateArcPoly(dev::TVecad& VeCAD, int32_t hEnt);
// A closed polyline becomes an open one that ends on its first vertex again.
void CloseByVertex(dev::TVecad& cad, int32_t hEnt);
// Every entity on the layer (handles), in order.
std::vector<int32_t> LayerEntities(const dev::TVecad& cad, int32_t hLayer);
// The polyline runs clockwise: negative shoelace sum over all its edges, the closing one included.
bool PolylineDirectionIsCW(dev::TVecad& VeCAD, int32_t hEntity);
