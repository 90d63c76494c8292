/*
 * Draws a scene with fixed-function OpenGL and finds the object under a pixel by drawing the same
 * scene in id colours. Frame sets up the target, the camera and the lights, then Draw walks the
 * object tree and DrawSelf sends an object's buffers, which are built on first use and rebuilt
 * when its version changes. The picking flag, the view matrix and the buffer cache are shared by
 * these steps and live in Impl. Calls need a current GL context, the same one (or one sharing its
 * objects) for as long as the buffers live, and Release must run before that context goes.
 */
#include "platform/scene/Renderer.h"

#include "platform/scene/DirectOpenGL.h"
#include "platform/scene/Mesh.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace gls {

namespace {

constexpr int kStride = 12; // floats per vertex: position 3, normal 3, texture 2, colour 4

// Appends one vertex of kStride floats. The order here and the offsets in SetPointers must change
// together.
void Pack(std::vector<float>& out, const TAffineVector& p, const TAffineVector& n, const TTexPoint& t,
          const TColorVector& c) {
    out.insert(out.end(), {p.X, p.Y, p.Z, n.X, n.Y, n.Z, t.S, t.T, c.X, c.Y, c.Z, c.W});
}

// Column-major float[16] for OpenGL from our row/column matrix.
void ToGL(const TMatrix& m, float out[16]) {
    // The entry M[0][3] lands in out[12], where OpenGL keeps the x translation.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            out[c * 4 + r] = m.M[r][c];
}

// With a buffer bound, the pointer arguments are byte offsets into it: normals start at 12,
// texture co-ordinates at 24 and colours at 32 of a 48-byte vertex. OpenGL notes the bound buffer
// at the time of these calls, so the bind has to come first. The colour pointer has no effect
// until GL_COLOR_ARRAY is enabled.
void SetPointers(GLuint vbo) {
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    const auto at = [](int floats) {
        return reinterpret_cast<const void*>(static_cast<uintptr_t>(floats * 4));
    };
    glVertexPointer(3, GL_FLOAT, kStride * 4, at(0));
    glNormalPointer(GL_FLOAT, kStride * 4, at(3));
    glTexCoordPointer(2, GL_FLOAT, kStride * 4, at(6));
    glColorPointer(4, GL_FLOAT, kStride * 4, at(8));
}

// One buffer of the object's whole geometry: triangles, then lines, then points.
struct GeometryBuffer {
    uint64_t version = 0;
    GLuint vbo = 0;
    GLuint edges = 0;                    // edge flags of the triangles, when they have them
    int tris = 0, lines = 0, points = 0; // vertex counts
    bool triColours = false, lineColours = false;
    float lineWidth = 1, pointSize = 1;
    uint16_t pattern = 0xFFFF;
};

// A mesh object kept in its own vertex and index buffers, so that changed vertex ranges can be sent
// alone.
struct MeshBuffer {
    GLuint vbo = 0, ibo = 0;
    int vertices = 0, indices = 0;
    // The mesh object's ChangeSerial at the last upload; later changes are still to be sent.
    uint64_t serial = 0;
    bool colours = false;
};

struct ObjectCache {
    // The StructureVersion the buffers were built from; a different one means they are built
    // again.
    uint64_t version = 0;
    // Set when the object draws itself in the current frame; entries left unset are freed after
    // it.
    bool used = false;
    GeometryBuffer geometry;
    std::vector<MeshBuffer> meshes;
};

// The weak pointer does not keep the picture alive, and it shows when the picture behind the map's
// key has gone.
struct TextureEntry {
    std::weak_ptr<const TGLImage> image;
    GLuint id = 0;
};

} // namespace

struct TGLRenderer::Impl {
    std::map<const TGLBaseSceneObject*, ObjectCache> cache;
    std::map<const TGLImage*, TextureEntry> textures;
    bool picking = false;
    // Objects in the order drawn in the picking frame; the object at index i has the id i + 1. The
    // pointers are not owned.
    std::vector<TGLBaseSceneObject*> pickIds;
    // Set by Frame before anything is drawn; SetLights and Draw read it.
    TMatrix view;
    TAffineVector eye; // the camera, absolute

    // Gives back the GL buffers and resets the names to 0, the sign for "not made yet" that the
    // upload methods test. The entry itself stays in the cache.
    void FreeObject(ObjectCache& c) {
        if (c.geometry.vbo) glDeleteBuffers(1, &c.geometry.vbo);
        if (c.geometry.edges) glDeleteBuffers(1, &c.geometry.edges);
        for (auto& m : c.meshes) {
            glDeleteBuffers(1, &m.vbo);
            glDeleteBuffers(1, &m.ibo);
        }
        c.geometry = {};
        c.meshes.clear();
    }

    // Empties the cache too, so a later frame simply uploads again what it needs.
    void Release() {
        for (auto& [o, c] : cache)
            FreeObject(c);
        cache.clear();
        for (auto& [i, t] : textures)
            glDeleteTextures(1, &t.id);
        textures.clear();
    }

    GLuint Texture(const std::shared_ptr<const TGLImage>& img) {
        auto& e = textures[img.get()];
        // A living picture is uploaded once and taken as unchanged from then on. If the old one
        // has gone and a new one sits at the same address, the entry has an id but an expired
        // pointer, and the new pixels go into the same texture.
        if (e.id && !e.image.expired()) return e.id;
        if (!e.id) glGenTextures(1, &e.id);
        e.image = img;
        glBindTexture(GL_TEXTURE_2D, e.id);
        // Our pictures run from the top; texture co-ordinate t = 0 is the bottom row.
        std::vector<uint8_t> flipped(img->Pixels.size());
        const size_t row = size_t(img->Width) * 4;
        for (int y = 0; y < img->Height; ++y)
            std::memcpy(&flipped[size_t(y) * row], &img->Pixels[size_t(img->Height - 1 - y) * row], row);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, img->Width, img->Height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     flipped.data());
        // The default minifying filter expects mipmaps; with the single level uploaded here the
        // texture would be incomplete and not be applied.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        return e.id;
    }

    // Builds the object's geometry afresh and replaces the whole buffer. Two triangles, three
    // lines and four points give tris = 6, lines = 6 and points = 4, so the lines start at vertex
    // 6 and the points at vertex 12, the offsets DrawSelf uses. An object without geometry still
    // gets a buffer name, which saves building it again in the next frame.
    void UploadGeometry(const TGLBaseSceneObject& o, GeometryBuffer& b) {
        TGeometry g;
        o.BuildGeometry(g);
        std::vector<float> data;
        data.reserve((g.TriPos.size() + g.LinePos.size() + g.PointPos.size()) * kStride);
        const TColorVector white{1, 1, 1, 1};
        // Colours count only when there is one for each point; otherwise white is packed to keep
        // the vertex layout the same.
        b.triColours = g.TriColor.size() == g.TriPos.size() && !g.TriColor.empty();
        // TriNormal and TriTex are read at the same index as TriPos, so they must be at least as
        // long.
        for (size_t i = 0; i < g.TriPos.size(); ++i)
            Pack(data, g.TriPos[i], g.TriNormal[i], g.TriTex[i], b.triColours ? g.TriColor[i] : white);
        b.lineColours = g.LineColor.size() == g.LinePos.size() && !g.LineColor.empty();
        for (size_t i = 0; i < g.LinePos.size(); ++i)
            Pack(data, g.LinePos[i], {}, {}, b.lineColours ? g.LineColor[i] : white);
        for (size_t i = 0; i < g.PointPos.size(); ++i)
            Pack(data, g.PointPos[i], {}, {}, i < g.PointColor.size() ? g.PointColor[i] : white);
        b.tris = int(g.TriPos.size());
        b.lines = int(g.LinePos.size());
        b.points = int(g.PointPos.size());
        b.lineWidth = g.LineWidth;
        b.pattern = g.LinePattern;
        b.pointSize = g.PointSize;
        if (!b.vbo) glGenBuffers(1, &b.vbo);
        glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * 4), data.data(), GL_STATIC_DRAW);
        // Edge flags are one byte per vertex and live in a buffer of their own. When rebuilt
        // geometry has none, the old buffer is deleted, since DrawSelf takes a non-zero name to
        // mean that flags exist.
        if (g.TriEdge.size() == g.TriPos.size() && !g.TriEdge.empty()) {
            std::vector<GLboolean> flags(g.TriEdge.begin(), g.TriEdge.end());
            if (!b.edges) glGenBuffers(1, &b.edges);
            glBindBuffer(GL_ARRAY_BUFFER, b.edges);
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(flags.size()), flags.data(), GL_STATIC_DRAW);
        } else if (b.edges) {
            glDeleteBuffers(1, &b.edges);
            b.edges = 0;
        }
    }

    // Packs the vertices first to first + count - 1. The range must lie within the mesh, and
    // normals must cover it. Texture co-ordinates or colours whose count differs from the
    // vertices' are left out as a whole.
    static void PackMeshVertices(const TMeshObject& mo, const TAffineVectorList& normals, int first,
                                 int count, std::vector<float>& out) {
        const bool tex = mo.TexCoords.Count() == mo.Vertices.Count();
        const bool col = mo.Colors.Count() == mo.Vertices.Count() && mo.Colors.Count() > 0;
        for (int i = first; i < first + count; ++i)
            Pack(out, mo.Vertices[i], normals[i], tex ? mo.TexCoords[i] : TTexPoint{},
                 col ? mo.Colors[i] : TColorVector{1, 1, 1, 1});
    }

    // A mesh without a full set of normals has them computed on a copy, since the mesh itself is
    // read-only here.
    static TAffineVectorList NormalsOf(const TMeshObject& mo) {
        if (mo.Normals.Count() == mo.Vertices.Count()) return mo.Normals;
        TMeshObject copy = mo;
        copy.BuildNormals();
        return copy.Normals;
    }

    // Sends the whole mesh object and notes what was sent. The vertex buffer is marked dynamic
    // because UpdateMesh rewrites parts of it; the indices are sent nowhere else.
    void UploadMesh(const TMeshObject& mo, MeshBuffer& m) {
        std::vector<float> data;
        PackMeshVertices(mo, NormalsOf(mo), 0, mo.Vertices.Count(), data);
        const auto idx = mo.TriangleIndices();
        if (!m.vbo) glGenBuffers(1, &m.vbo);
        if (!m.ibo) glGenBuffers(1, &m.ibo);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * 4), data.data(), GL_DYNAMIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * 4), idx.data(), GL_STATIC_DRAW);
        m.vertices = mo.Vertices.Count();
        m.indices = int(idx.size());
        m.serial = mo.ChangeSerial();
        m.colours = mo.Colors.Count() == mo.Vertices.Count() && mo.Colors.Count() > 0;
    }

    // Sends the changed ranges a mesh object marked since this buffer last saw it.
    void UpdateMesh(const TMeshObject& mo, MeshBuffer& m) {
        if (mo.ChangeSerial() == m.serial) return;
        const auto& ranges = mo.RecentChanges();
        // Ranges alone are enough when the vertex count is the same and no change has dropped off
        // the list. A buffer at serial 5 needs change 6: if the oldest one kept is 7, then 7 > 6
        // and the whole mesh is sent.
        if (m.vertices != mo.Vertices.Count() || ranges.empty() || ranges.front().Serial > m.serial + 1) {
            UploadMesh(mo, m);
            return;
        }
        // The mesh's own normals are read in place; only a mesh without them gets computed ones.
        TAffineVectorList computed;
        if (mo.Normals.Count() != mo.Vertices.Count()) computed = NormalsOf(mo);
        const TAffineVectorList& normals = mo.Normals.Count() == mo.Vertices.Count() ? mo.Normals : computed;
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        std::vector<float> data;
        // Cuts the range to the vertices that exist and skips an empty one. In a mesh of 10
        // vertices, from = -2 and count = 5 sends vertices 0 to 2.
        auto send = [&](int from, int count) {
            const int first = std::max(0, from), last = std::min(mo.Vertices.Count(), from + count);
            if (last <= first) return;
            data.clear();
            PackMeshVertices(mo, normals, first, last - first, data);
            glBufferSubData(GL_ARRAY_BUFFER, GLintptr(first) * kStride * 4, GLsizeiptr(data.size() * 4),
                            data.data());
        };
        for (const auto& r : ranges) {
            if (r.Serial <= m.serial) continue;
            // First and Count are used when the change has no finer spans; otherwise just the
            // spans are sent.
            if (r.Spans.empty()) send(r.First, r.Count);
            for (const auto& s : r.Spans)
                send(s.First, s.Count);
        }
        m.serial = mo.ChangeSerial();
    }

    void ApplyMaterial(const TGLMaterial& own, bool vertexColours, bool lit) {
        // The front properties are applied to both sides of a face.
        const TGLMaterial& m = own.Effective();
        const auto& f = m.FrontProperties;
        // Passing the address of X relies on the colour's four floats lying next to each other in
        // X, Y, Z, W order.
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &f.Ambient.X);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &f.Diffuse.X);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, &f.Specular.X);
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, &f.Emission.X);
        // OpenGL accepts 0 to 128 here and would reject another value, leaving the previous
        // object's shininess in force.
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, float(std::clamp(f.Shininess, 0, 128)));
        // With lighting off, the current colour is what shows, so an unlit object appears in its
        // diffuse colour.
        glColor4fv(&f.Diffuse.X);
        // Under lighting, vertex colours are ignored unless they are made to stand in for the
        // ambient and diffuse material.
        if (vertexColours) {
            glEnable(GL_COLOR_MATERIAL);
            glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
        } else {
            glDisable(GL_COLOR_MATERIAL);
        }
        if (lit)
            glEnable(GL_LIGHTING);
        else
            glDisable(GL_LIGHTING);
        glPolygonMode(GL_FRONT_AND_BACK, m.PolygonMode == pmLines    ? GL_LINE
                                         : m.PolygonMode == pmPoints ? GL_POINT
                                                                     : GL_FILL);
        if (m.BlendingMode == bmOpaque) {
            glDisable(GL_BLEND);
        } else {
            glEnable(GL_BLEND);
            // The picture stays opaque: blending mixes the colours and leaves the alpha alone.
            glBlendFuncSeparate(GL_SRC_ALPHA, m.BlendingMode == bmAdditive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA,
                                GL_ZERO, GL_ONE);
        }
        if (m.Texture.Enabled()) {
            glEnable(GL_TEXTURE_2D);
            // Texture uploads the picture if need be; the bind here is for one that was already
            // there.
            glBindTexture(GL_TEXTURE_2D, Texture(m.Texture.Image));
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE,
                      m.Texture.TextureMode == tmModulate ? GL_MODULATE : GL_REPLACE);
        } else {
            glDisable(GL_TEXTURE_2D);
        }
    }

    // Ids start at 1, because 0 is the cleared background. The id goes into the three colour
    // bytes, low byte first: the 300th object gets red 44 and green 1, and PickAt reads 44 + 1 *
    // 256 = 300.
    void PickColour(const TGLBaseSceneObject* o) {
        pickIds.push_back(const_cast<TGLBaseSceneObject*>(o));
        const uint32_t id = uint32_t(pickIds.size());
        glColor3ub(GLubyte(id & 0xFF), GLubyte((id >> 8) & 0xFF), GLubyte((id >> 16) & 0xFF));
    }

    // The owner's own GL calls, with every state they change put back.
    void DrawDirect(const TGLDirectOpenGL& d) {
        // Left out when picking, as the handler could paint colours that would be read as ids.
        if (picking || !d.OnRender) return;
        GLint buffer = 0;
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
        // The handler starts with the object's own matrix loaded. Its changes to server and client
        // state are undone by the pops below, which works only if it balances its own pushes and
        // pops.
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        // With no buffer bound, the handler can pass plain memory pointers to its vertex arrays.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        d.OnRender(const_cast<TGLDirectOpenGL*>(&d));
        // The handler may have switched the matrix mode, and the pop must act on the stack that
        // was pushed. The mode itself comes back with glPopAttrib.
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glPopClientAttrib();
        glPopAttrib();
        glBindBuffer(GL_ARRAY_BUFFER, GLuint(buffer));
    }

    // Draws one object without its children; Draw has already loaded its matrix. A direct object
    // runs its handler, a mesh is drawn from one pair of buffers per mesh object, and other kinds
    // from a single geometry buffer. When picking, materials and colour arrays are skipped so that
    // the id colour set by PickColour reaches the pixels unchanged.
    void DrawSelf(const TGLBaseSceneObject& o, ObjectCache& c, bool lightsOn) {
        if (const auto* direct = dynamic_cast<const TGLDirectOpenGL*>(&o)) {
            DrawDirect(*direct);
            return;
        }
        if (picking) PickColour(&o);
        if (const auto* mesh = dynamic_cast<const TGLBaseMesh*>(&o)) {
            // A new version or another number of mesh objects replaces the buffers as a whole.
            // Smaller changes are picked up by UpdateMesh below.
            if (c.meshes.size() != mesh->MeshObjects.size() || c.version != o.StructureVersion()) {
                FreeObject(c);
                c.meshes.resize(mesh->MeshObjects.size());
                for (size_t i = 0; i < c.meshes.size(); ++i)
                    UploadMesh(mesh->MeshObjects[i], c.meshes[i]);
                c.version = o.StructureVersion();
            }
            for (size_t i = 0; i < c.meshes.size(); ++i) {
                const auto& mo = mesh->MeshObjects[i];
                auto& m = c.meshes[i];
                // A hidden mesh object is not brought up to date either; its serial stays behind,
                // and UpdateMesh catches up when it is shown again.
                if (!mo.Visible) continue;
                UpdateMesh(mo, m);
                if (!picking) ApplyMaterial(o.Material, m.colours, lightsOn);
                SetPointers(m.vbo);
                if (!picking && m.colours) glEnableClientState(GL_COLOR_ARRAY);
                // With an index buffer bound, the null pointer in the draw call means its first
                // byte.
                glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
                glDrawElements(GL_TRIANGLES, m.indices, GL_UNSIGNED_INT, nullptr);
                glDisableClientState(GL_COLOR_ARRAY);
                glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
            }
            return;
        }
        auto& b = c.geometry;
        // The test for a missing buffer covers a new entry whose version 0 could equal the
        // object's.
        if (c.version != o.StructureVersion() || !b.vbo) {
            UploadGeometry(o, b);
            c.version = o.StructureVersion();
        }
        if (b.tris + b.lines + b.points == 0) return;
        SetPointers(b.vbo);
        if (b.tris) {
            if (!picking) ApplyMaterial(o.Material, b.triColours, lightsOn);
            if (!picking && b.triColours) glEnableClientState(GL_COLOR_ARRAY);
            // Edge flags matter when polygons are drawn as lines or points, where they hide inner
            // edges of the triangulation. The flag pointer takes the buffer bound at the time of
            // the call, so the edges buffer is bound for it and the vertex buffer put back.
            if (!picking && b.edges && o.Material.Effective().PolygonMode != pmFill) {
                glBindBuffer(GL_ARRAY_BUFFER, b.edges);
                glEdgeFlagPointer(1, nullptr);
                glEnableClientState(GL_EDGE_FLAG_ARRAY);
                glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
            }
            glDrawArrays(GL_TRIANGLES, 0, b.tris);
            glDisableClientState(GL_COLOR_ARRAY);
            glDisableClientState(GL_EDGE_FLAG_ARRAY);
        }
        if (b.lines || b.points) {
            if (!picking) {
                // Lines and points carry no normals or texture co-ordinates of their own, so they
                // are drawn unlit and without texture.
                ApplyMaterial(o.Material, false, false);
                glDisable(GL_TEXTURE_2D);
                if (b.lineColours) glEnableClientState(GL_COLOR_ARRAY);
            }
            glLineWidth(std::max(1.0f, b.lineWidth));
            // 0xFFFF has its 16 bits set, which is a solid line and needs no stippling.
            if (b.pattern != 0xFFFF) {
                glEnable(GL_LINE_STIPPLE);
                glLineStipple(1, b.pattern);
            }
            if (b.lines) glDrawArrays(GL_LINES, b.tris, b.lines);
            glDisable(GL_LINE_STIPPLE);
            glPointSize(std::max(1.0f, b.pointSize));
            if (b.points) glDrawArrays(GL_POINTS, b.tris + b.lines, b.points);
            glDisableClientState(GL_COLOR_ARRAY);
        }
    }

    // Draws the axes of the object whose matrix is loaded, X red, Y green and Z blue; the same
    // triple serves as colour and direction. The vertex array is enabled again at the end because
    // Frame enables it once for the whole tree.
    void DrawAxes(float size) {
        glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glDisableClientState(GL_VERTEX_ARRAY);
        glBegin(GL_LINES);
        const float axes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        for (const auto& a : axes) {
            glColor3fv(a);
            glVertex3f(0, 0, 0);
            glVertex3f(a[0] * size, a[1] * size, a[2] * size);
        }
        glEnd();
        glEnableClientState(GL_VERTEX_ARRAY);
    }

    void Draw(const TGLBaseSceneObject& o, const TMatrix& parent, bool lightsOn) {
        if (!o.Visible()) return; // nor its children
        // Parent on the left, so the object's own placement applies first and its parents' after
        // it.
        const TMatrix m = MatrixMultiply(parent, o.LocalMatrix());
        float gl[16];
        ToGL(MatrixMultiply(view, m), gl);
        glMatrixMode(GL_MODELVIEW);
        // The full matrix is loaded afresh for each object, so the depth of the tree is not bound
        // by OpenGL's matrix stack.
        glLoadMatrixf(gl);
        if (o.DrawsSelf()) {
            auto& c = cache[&o];
            c.used = true;
            DrawSelf(o, c, lightsOn);
        }
        if (o.ShowAxes && !picking) DrawAxes(1);
        // Drawing far children before near ones lets see-through objects blend over what lies
        // behind them. The order is worked out among the children of one parent, not across the
        // whole scene.
        if (o.Count() > 1 && o.EffectiveObjectsSorting() == osRenderFarthestFirst) {
            for (int i : o.ChildDrawOrder(eye))
                Draw(*o.Children(i), m, lightsOn);
            return;
        }
        for (int i = 0; i < o.Count(); ++i)
            if (o.DrawsChild(i)) Draw(*o.Children(i), m, lightsOn);
    }

    // Gathers the shining lights with their absolute matrices, a parent before its children. A
    // hidden object takes the lights below it out too.
    void CollectLights(const TGLBaseSceneObject& o, const TMatrix& parent,
                       std::vector<std::pair<const TGLLightSource*, TMatrix>>& out) {
        if (!o.Visible()) return;
        const TMatrix m = MatrixMultiply(parent, o.LocalMatrix());
        if (const auto* l = dynamic_cast<const TGLLightSource*>(&o); l && l->Shining) out.emplace_back(l, m);
        for (int i = 0; i < o.Count(); ++i)
            CollectLights(*o.Children(i), m, out);
    }

    // Sets up the first eight lights in tree order and returns how many there are. With 0, Frame
    // draws without lighting, so objects show their plain colours and not black.
    int SetLights(TGLScene& scene) {
        std::vector<std::pair<const TGLLightSource*, TMatrix>> lights;
        CollectLights(scene.Objects(), TMatrix{}, lights);
        float gl[16];
        ToGL(view, gl);
        glMatrixMode(GL_MODELVIEW);
        // OpenGL transforms a light's position and direction by the model-view matrix of the
        // moment. With just the view loaded, the absolute values given below are right.
        glLoadMatrixf(gl);
        int n = 0;
        for (const auto& [l, m] : lights) {
            if (n >= 8) break;
            const GLenum id = GL_LIGHT0 + n++;
            glEnable(id);
            const TAffineVector p = PointTransform({0, 0, 0}, m);
            float pos[4] = {p.X, p.Y, p.Z, 1};
            if (l->LightStyle == lsParallel) {
                const TAffineVector d = VectorNormalize(DirectionTransform(l->SpotDirection, m));
                // A fourth component of 0 makes the light directional, and the vector then points
                // towards the light, hence the minus signs. A light shining along (0, -1, 0) is
                // given as (0, 1, 0, 0).
                pos[0] = -d.X, pos[1] = -d.Y, pos[2] = -d.Z, pos[3] = 0;
            }
            glLightfv(id, GL_POSITION, pos);
            glLightfv(id, GL_AMBIENT, &l->Ambient.X);
            glLightfv(id, GL_DIFFUSE, &l->Diffuse.X);
            glLightfv(id, GL_SPECULAR, &l->Specular.X);
            glLightf(id, GL_CONSTANT_ATTENUATION, l->ConstAttenuation);
            glLightf(id, GL_LINEAR_ATTENUATION, l->LinearAttenuation);
            glLightf(id, GL_QUADRATIC_ATTENUATION, l->QuadraticAttenuation);
            if (l->LightStyle == lsSpot) {
                const TAffineVector d = VectorNormalize(DirectionTransform(l->SpotDirection, m));
                glLightfv(id, GL_SPOT_DIRECTION, &d.X);
                // A cone may be 0 to 90 degrees wide from its axis; 180 is the special value for
                // no cone. It is set for other styles as well, because a light number may have
                // served a spot light in an earlier frame.
                glLightf(id, GL_SPOT_CUTOFF, std::clamp(l->SpotCutOff, 0.0f, 90.0f));
            } else {
                glLightf(id, GL_SPOT_CUTOFF, 180);
            }
        }
        // Turns off numbers that an earlier frame may have left on.
        for (int i = n; i < 8; ++i)
            glDisable(GL_LIGHT0 + i);
        return n;
    }

    // Draws one frame, normal or picking, into the framebuffer that is bound. The projection, the
    // view and the lights have to be in place before Draw, and the cache is swept after it, when
    // the used flags are complete.
    void Frame(TGLScene& scene, TGLCamera& camera, const TRenderTarget& t) {
        glViewport(0, 0, t.Width, t.Height);
        if (picking)
            glClearColor(0, 0, 0, 1);
        else
            glClearColor(t.Background.X, t.Background.Y, t.Background.Z, t.Background.W);
        glClearDepth(1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        if (t.FaceCulling) {
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
            glFrontFace(GL_CCW);
        } else {
            glDisable(GL_CULL_FACE);
        }
        // Scaled object matrices change the length of normals, which would falsify the lighting.
        glEnable(GL_NORMALIZE);
        glShadeModel(GL_SMOOTH);
        // Each of these could alter a colour on its way to the pixel or mix two at an edge, and a
        // changed colour would read back as another object's id.
        if (picking) {
            glDisable(GL_DITHER);
            glDisable(GL_BLEND);
            glDisable(GL_TEXTURE_2D);
            glDisable(GL_LIGHTING);
            glDisable(GL_MULTISAMPLE);
            glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        }
        float gl[16];
        ToGL(camera.ApplyPerspective(t.Width, t.Height, t.Dpi), gl);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(gl);
        view = camera.ViewMatrix();
        eye = camera.AbsolutePosition().Affine();
        const bool lightsOn = !picking && SetLights(scene) > 0;
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        // Draw sets the flag again for objects that are still shown.
        for (auto& [o, c] : cache)
            c.used = false;
        Draw(scene.Objects(), TMatrix{}, lightsOn);
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        // Leave the state as a painter drawing over the picture expects it.
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_COLOR_MATERIAL);
        for (int i = 0; i < 8; ++i)
            glDisable(GL_LIGHT0 + i);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // Objects gone from the scene (or hidden) give their buffers back.
        if (!picking)
            for (auto it = cache.begin(); it != cache.end();) {
                // erase returns the next entry, so the iterator is moved on in just one of the two
                // branches.
                if (!it->second.used) {
                    FreeObject(it->second);
                    it = cache.erase(it);
                } else {
                    ++it;
                }
            }
    }
};

TGLRenderer::TGLRenderer() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is a complete type, as unique_ptr needs it. It makes no GL calls; the
// GL names are given back by Release.
TGLRenderer::~TGLRenderer() = default;

void TGLRenderer::Release() {
    impl_->Release();
}

void TGLRenderer::Render(TGLScene& scene, TGLCamera& camera, const TRenderTarget& target) {
    impl_->picking = false;
    impl_->Frame(scene, camera, target);
}

// Draws a whole frame in id colours and reads back one pixel. This overwrites the picture in the
// current framebuffer, so a caller that shows it must render again. A point outside the target, or
// on the background, gives null.
TGLBaseSceneObject* TGLRenderer::PickAt(TGLScene& scene, TGLCamera& camera, const TRenderTarget& target,
                                        int x, int y) {
    if (x < 0 || y < 0 || x >= target.Width || y >= target.Height) return nullptr;
    impl_->picking = true;
    impl_->pickIds.clear();
    impl_->Frame(scene, camera, target);
    impl_->picking = false;
    GLubyte px[4] = {0, 0, 0, 0};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // x and y count from the top left, while OpenGL's rows count from the bottom: with a Height of
    // 100, y = 0 is row 99.
    glReadPixels(x, target.Height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    const uint32_t id = uint32_t(px[0]) | uint32_t(px[1]) << 8 | uint32_t(px[2]) << 16;
    glEnable(GL_DITHER);
    // The upper check keeps a colour that is no valid id from reading past the list.
    if (id == 0 || id > impl_->pickIds.size()) return nullptr;
    return impl_->pickIds[id - 1];
}

// Asks the current context for its strings, buffer depths and limits. A context must be current.
TGLFacts QueryGLFacts() {
    TGLFacts f;
    auto str = [](GLenum e) {
        // glGetString may return null, which becomes an empty string here.
        const auto* s = reinterpret_cast<const char*>(glGetString(e));
        return std::string(s ? s : "");
    };
    auto get = [](GLenum e) {
        GLint v[2] = {0, 0};
        glGetIntegerv(e, v);
        // A context may not know some of these old names. The value then stays 0, and the error is
        // cleared so that later code does not come across it.
        while (glGetError() != GL_NO_ERROR) {
        }
        return int(v[0]);
    };
    f.Vendor = str(GL_VENDOR);
    f.Renderer = str(GL_RENDERER);
    f.Version = str(GL_VERSION);
    f.Extensions = str(GL_EXTENSIONS);
    GLboolean b = GL_FALSE;
    glGetBooleanv(GL_DOUBLEBUFFER, &b);
    f.DoubleBuffered = b == GL_TRUE;
    b = GL_FALSE;
    glGetBooleanv(GL_STEREO, &b);
    f.Stereo = b == GL_TRUE;
    f.RedBits = get(GL_RED_BITS);
    f.GreenBits = get(GL_GREEN_BITS);
    f.BlueBits = get(GL_BLUE_BITS);
    f.AlphaBits = get(GL_ALPHA_BITS);
    f.AccumRedBits = get(GL_ACCUM_RED_BITS);
    f.AccumGreenBits = get(GL_ACCUM_GREEN_BITS);
    f.AccumBlueBits = get(GL_ACCUM_BLUE_BITS);
    f.AccumAlphaBits = get(GL_ACCUM_ALPHA_BITS);
    f.DepthBits = get(GL_DEPTH_BITS);
    f.StencilBits = get(GL_STENCIL_BITS);
    f.AuxBuffers = get(GL_AUX_BUFFERS);
    f.Subpixels = get(GL_SUBPIXEL_BITS);
    f.MaxClipPlanes = get(GL_MAX_CLIP_PLANES);
    f.MaxEvalOrder = get(GL_MAX_EVAL_ORDER);
    f.MaxLights = get(GL_MAX_LIGHTS);
    f.MaxListNesting = get(GL_MAX_LIST_NESTING);
    f.MaxModelViewStack = get(GL_MAX_MODELVIEW_STACK_DEPTH);
    f.MaxNameStack = get(GL_MAX_NAME_STACK_DEPTH);
    f.MaxPixelMapTable = get(GL_MAX_PIXEL_MAP_TABLE);
    f.MaxProjectionStack = get(GL_MAX_PROJECTION_STACK_DEPTH);
    f.MaxTextureSize = get(GL_MAX_TEXTURE_SIZE);
    f.MaxTextureStack = get(GL_MAX_TEXTURE_STACK_DEPTH);
    // This query fills two values, width and height, so it does not go through get.
    GLint vp[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, vp);
    f.MaxViewportWidth = vp[0];
    f.MaxViewportHeight = vp[1];
    // Software renderers are recognised by a part of the renderer string; one match is enough.
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (f.Renderer.find(soft) != std::string::npos) f.GenericFormat = true;
    return f;
}

} // namespace gls
