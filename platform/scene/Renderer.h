// Draws a scene through a camera with the OpenGL compatibility profile of the current context, and
// finds the object under a pixel by an id pass. One renderer per GL context: it keeps that context's
// vertex buffers and textures and must be destroyed (or Release called) while the context is current.
#pragma once

#include "platform/scene/Camera.h"
#include "platform/scene/SceneObject.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace gls {

struct TRenderTarget {
    int Width = 1, Height = 1;
    int Dpi = 96;
    TColorVector Background{0, 0, 0, 1};
    bool FaceCulling = true; // back faces (clockwise seen from the camera) are not drawn
};

// What the current GL context reports about itself.
struct TGLFacts {
    std::string Vendor, Renderer, Version, Extensions;
    bool DoubleBuffered = false, Stereo = false;
    int RedBits = 0, GreenBits = 0, BlueBits = 0, AlphaBits = 0;
    int AccumRedBits = 0, AccumGreenBits = 0, AccumBlueBits = 0, AccumAlphaBits = 0;
    int DepthBits = 0, StencilBits = 0, AuxBuffers = 0, Subpixels = 0;
    int MaxClipPlanes = 0, MaxEvalOrder = 0, MaxLights = 0, MaxListNesting = 0, MaxModelViewStack = 0,
        MaxNameStack = 0, MaxPixelMapTable = 0, MaxProjectionStack = 0, MaxTextureSize = 0,
        MaxTextureStack = 0;
    int MaxViewportWidth = 0, MaxViewportHeight = 0;
    // A software renderer (llvmpipe, softpipe, swrast) counts as the generic format, not accelerated;
    // a hardware driver as neither. There are no overlay or underlay planes.
    bool GenericFormat = false, GenericAccelerated = false;
    int Overlays = 0, Underlays = 0;
};
// Reads the facts of the current context (the buffer depths of the bound framebuffer).
TGLFacts QueryGLFacts();

class TGLRenderer {
public:
    TGLRenderer();
    ~TGLRenderer();
    TGLRenderer(const TGLRenderer&) = delete;
    TGLRenderer& operator=(const TGLRenderer&) = delete;

    // Renders into the bound framebuffer.
    void Render(TGLScene& scene, TGLCamera& camera, const TRenderTarget& target);
    // Renders the id pass into the bound framebuffer and returns the front visible object under pixel
    // (x, y) from the top left; nullptr over the background. The framebuffer's contents are replaced.
    TGLBaseSceneObject* PickAt(TGLScene& scene, TGLCamera& camera, const TRenderTarget& target, int x, int y);
    // Frees the GL objects (the context must be current).
    void Release();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace gls
