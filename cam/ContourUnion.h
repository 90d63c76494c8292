// The covered area of many overlapping contours (tracks and pads of a circuit) as boundary loops, by a
// scanline union: far quicker than the tessellator once thousands of contours overlap.
#pragma once

#include "platform/scene/MultiPolygon.h"

#include <cstddef>

// The scanline's work grows with the edges it crosses: a board of more contours than this is united
// in strips across its width, side by side on threads, and the strips are stitched together.
constexpr size_t UnionContoursPerStrip = 250;

// The boundary loops of Poly under its positive rule, as GetOutline gives them: exterior loops
// counter-clockwise, holes clockwise, none overlapping. Z is 0.
gls::TPolygonList UnionOutline(const gls::TGLMultiPolygonBase& Poly,
                               size_t ContoursPerStrip = UnionContoursPerStrip);
// Gives Poly the union as its outline, its contours unchanged.
void SetUnionOutline(const gls::TGLMultiPolygonBase& Poly);
// Replaces the contours by their union (loop 0 as it comes, later loops reversed, so the covered
// area stays) and keeps that as the outline.
void NormaliseContours(gls::TGLMultiPolygon& Poly);
