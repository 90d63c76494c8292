/*
 * Runs contours through a GLU tessellator and collects what its callbacks deliver. Tessellate sets
 * up the callbacks and properties, feeds the points and ends the polygon; GLU then calls back with
 * begin, vertex and end for each primitive, and with combine where it needs a new vertex. The
 * callbacks share one TessState, passed as the polygon data, which gathers a primitive's points
 * before OnEnd moves them to the result.
 */
#include "platform/scene/Tessellator.h"

#include <GL/glu.h>

#include <array>
#include <deque>

namespace gls {

namespace {

// Lives on the stack of one Tessellate call, so separate calls share nothing; result points at the
// caller's list.
struct TessState {
    bool boundaryOnly = false;
    TPolygonList* result = nullptr;
    TPointLoop current;
    // Every vertex the tessellator sees, as the three doubles it reads back; stable addresses.
    std::deque<std::array<GLdouble, 3>> coords;
    GLenum error = 0;
};

void OnBegin(GLenum, void* data) {
    static_cast<TessState*>(data)->current.clear();
}

void OnVertex(void* vertex, void* data) {
    auto* s = static_cast<TessState*>(data);
    const auto* d = static_cast<const GLdouble*>(vertex);
    s->current.push_back({float(d[0]), float(d[1]), float(d[2])});
}

void OnEnd(void* data) {
    auto* s = static_cast<TessState*>(data);
    if (s->boundaryOnly) {
        if (!s->current.empty()) s->result->push_back(std::move(s->current));
    } else {
        // The single triangle list is created at the first primitive, so a polygon that covers
        // nothing leaves the result empty rather than holding one empty loop.
        if (s->result->empty()) s->result->emplace_back();
        auto& tris = s->result->front();
        // Rounds down to whole triangles, for example 8 points to 6, so the list length stays a
        // multiple of three.
        const size_t whole = s->current.size() / 3 * 3;
        tris.insert(tris.end(), s->current.begin(), s->current.begin() + whole);
    }
    s->current.clear();
}

// Registering an edge-flag callback makes the tessellator give plain triangles (no fans or strips).
void OnEdgeFlag(GLboolean, void*) {}

// The pointer written to out comes back later as the vertex argument of OnVertex, so it must refer
// to storage that outlives this callback.
void OnCombine(GLdouble c[3], void* /*vertexData*/[4], GLfloat /*weight*/[4], void** out, void* data) {
    auto* s = static_cast<TessState*>(data);
    s->coords.push_back({c[0], c[1], c[2]});
    *out = s->coords.back().data();
}

void OnError(GLenum err, void* data) {
    static_cast<TessState*>(data)->error = err;
}

GLenum RuleOf(TWindingRule r) {
    switch (r) {
    case wrOdd:
        return GLU_TESS_WINDING_ODD;
    case wrNonZero:
        return GLU_TESS_WINDING_NONZERO;
    case wrPositive:
        return GLU_TESS_WINDING_POSITIVE;
    case wrNegative:
        return GLU_TESS_WINDING_NEGATIVE;
    case wrAbsGeqTwo:
        return GLU_TESS_WINDING_ABS_GEQ_TWO;
    }
    return GLU_TESS_WINDING_POSITIVE;
}

} // namespace

bool Tessellate(const TPolygonList& contours, TWindingRule rule, bool boundaryOnly,
                const TAffineVector& normal, TPolygonList& result, std::string* error) {
    result.clear();
    TessState state;
    state.boundaryOnly = boundaryOnly;
    state.result = &result;

    GLUtesselator* tess = gluNewTess();
    if (!tess) {
        if (error) *error = "no tessellator";
        return false;
    }
    using Fn = _GLUfuncptr;
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<Fn>(&OnBegin));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<Fn>(&OnVertex));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<Fn>(&OnEnd));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<Fn>(&OnError));
    if (!boundaryOnly) gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<Fn>(&OnEdgeFlag));
    // Points where edges cross become new vertices, stored with the others.
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<Fn>(&OnCombine));
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, RuleOf(rule));
    gluTessProperty(tess, GLU_TESS_BOUNDARY_ONLY, boundaryOnly ? GL_TRUE : GL_FALSE);
    gluTessNormal(tess, normal.X, normal.Y, normal.Z);

    gluTessBeginPolygon(tess, &state);
    for (const auto& contour : contours) {
        gluTessBeginContour(tess);
        for (const auto& p : contour) {
            // The same address serves as the coordinates and as the vertex data OnVertex receives.
            // GLU keeps it until the polygon ends, which is why the points are not held in a
            // container that moves its elements.
            state.coords.push_back({p.X, p.Y, p.Z});
            gluTessVertex(tess, state.coords.back().data(), state.coords.back().data());
        }
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);

    // Callbacks may have delivered some output before the error, so the partial result is dropped.
    // If several errors were reported, the last one is described.
    if (state.error != 0) {
        if (error)
            *error = std::to_string(state.error) + " : " +
                     reinterpret_cast<const char*>(gluErrorString(state.error));
        result.clear();
        return false;
    }
    return true;
}

// Shoelace sum, with the last point joined back to the first. The unit square (0,0), (1,0), (1,1),
// (0,1) adds 0 + 1 + 1 + 0 and gives 1; reversed it gives -1, and an empty loop gives 0.
double SignedAreaXY(const TPointLoop& loop) {
    double a = 0;
    for (size_t i = 0, n = loop.size(); i < n; ++i) {
        const auto& p = loop[i];
        const auto& q = loop[(i + 1) % n];
        a += double(p.X) * q.Y - double(q.X) * p.Y;
    }
    return a / 2;
}

} // namespace gls
