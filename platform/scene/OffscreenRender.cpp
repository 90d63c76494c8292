/*
 * Draws scenes and reads the system's GL facts through one hidden OpenGL context, made on first
 * use and shared by later calls. Both entry points that need it make it current, do their work and
 * release it again, and give an empty result when it cannot be had. Saving a picture needs no
 * context.
 */
#include "platform/scene/OffscreenRender.h"

#include "platform/scene/BmpFile.h"

#include <QCoreApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QPointer>

#include <cstring>
#include <memory>

namespace gls {

namespace {

// One context and surface for every off-screen render of the process. They belong to the
// application object, so they go before it does (a GL context must not outlive it).
struct Offscreen : QObject {
    QOffscreenSurface* surface;
    QOpenGLContext* context;
    bool ok = false;
    explicit Offscreen(QObject* app)
        : QObject(app), surface(new QOffscreenSurface(nullptr, this)), context(new QOpenGLContext(this)) {
        surface->create();
        // Tries the context once here, so that ok tells whether it can be used at all.
        ok = context->create() && context->makeCurrent(surface);
        if (ok) context->doneCurrent();
    }
};

Offscreen* TheOffscreen() {
    // The pointer turns null when the application object deletes its child, so a later application
    // gets a new one. A context that failed is kept and not tried again.
    static QPointer<Offscreen> o;
    if (!o && QCoreApplication::instance()) o = new Offscreen(QCoreApplication::instance());
    return o && o->ok ? o.data() : nullptr;
}

} // namespace

QImage RenderSceneToImage(TGLCamera& camera, int width, int height, const TColorVector& background, int dpi) {
    Offscreen* o = TheOffscreen();
    TGLScene* scene = camera.Scene();
    if (!o || width <= 0 || height <= 0) return {};
    if (!o->context->makeCurrent(o->surface)) return {};
    QImage image;
    {
        // The inner block makes the framebuffer go while the context is still current; the
        // renderer's buffers are released inside it for the same reason.
        QOpenGLFramebufferObject fbo(width, height, QOpenGLFramebufferObject::Depth);
        fbo.bind();
        TGLRenderer renderer;
        if (scene) renderer.Render(*scene, camera, {width, height, dpi, background});
        image = fbo.toImage().convertToFormat(QImage::Format_RGB888);
        renderer.Release();
        fbo.release();
    }
    o->context->doneCurrent();
    // 3780 dots a metre is 96 dpi: 96 / 0.0254 = 3779.5.
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    return image;
}

bool SaveImageAsBMP24(const QImage& image, const std::string& fileName, std::string* error) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    std::vector<uint8_t> data(size_t(rgb.width()) * rgb.height() * 3);
    // QImage pads its rows to four bytes, so they are copied one by one into a tight array: a
    // width of 5 uses 15 of 16 bytes.
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(&data[size_t(y) * rgb.width() * 3], rgb.constScanLine(y), size_t(rgb.width()) * 3);
    return SaveBMP24(fileName, data.data(), rgb.width(), rgb.height(), 96, error);
}

TGLFacts OffscreenGLFacts() {
    Offscreen* o = TheOffscreen();
    if (!o || !o->context->makeCurrent(o->surface)) return {};
    TGLFacts f = QueryGLFacts();
    f.DoubleBuffered = o->context->format().swapBehavior() != QSurfaceFormat::SingleBuffer;
    f.Stereo = o->context->format().stereo();
    o->context->doneCurrent();
    return f;
}

} // namespace gls
