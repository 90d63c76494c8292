/*
 * Shows the scene its camera belongs to, and follows that camera as it changes, moves to another
 * scene or is destroyed. A free notification on the camera and a change listener on the scene both
 * call back into the widget, so each is removed before the pointer it belongs to is replaced.
 * Changes merely request an update; drawing happens in paintGL, with a renderer that exists only
 * once initializeGL has run. Picking, rays and mouse input work in device-independent pixels,
 * while painting scales up to the real framebuffer.
 */
#include "platform/scene/SceneViewer.h"

#include <QMouseEvent>
#include <QOpenGLFramebufferObject>
#include <QPainter>
#include <QScreen>
#include <QWheelEvent>

namespace gls {

TGLSceneViewer::TGLSceneViewer(QWidget* parent) : QOpenGLWidget(parent) {
    // Without tracking, Qt sends move events only while a button is held, and OnMouseMove would
    // miss plain hovering.
    setMouseTracking(true);
}

TGLSceneViewer::~TGLSceneViewer() {
    // Removes both callbacks that capture this, so neither the camera nor the scene can call a
    // destroyed viewer.
    SetCamera(nullptr);
    // There is no renderer if the widget was never initialised. Otherwise its GL resources have to
    // be released while this widget's context is current.
    if (renderer_) {
        makeCurrent();
        renderer_->Release();
        renderer_.reset();
        doneCurrent();
    }
}

void TGLSceneViewer::SetCamera(TGLCamera* camera) {
    // Notification numbers start at 1, so 0 can mean that no watch is set.
    if (camera_ && cameraWatch_) camera_->RemoveFreeNotification(cameraWatch_);
    cameraWatch_ = 0;
    camera_ = camera;
    if (camera_)
        cameraWatch_ = camera_->AddFreeNotification([this](TGLBaseSceneObject*) {
            // The camera is being destroyed, so its pointer is dropped first; WatchScene then
            // finds no scene and removes the listener from the old one.
            camera_ = nullptr;
            cameraWatch_ = 0;
            WatchScene();
            update();
        });
    WatchScene();
    update();
}

// Moves the change listener to the camera's present scene, and does nothing when that is the one
// already watched. A camera outside any scene leaves the viewer watching none.
void TGLSceneViewer::WatchScene() {
    TGLScene* scene = camera_ ? camera_->Scene() : nullptr;
    if (scene == watched_) return;
    if (watched_) watched_->RemoveChangeListener(listener_);
    watched_ = scene;
    listener_ = scene ? scene->AddChangeListener([this] { update(); }) : 0;
}

void TGLSceneViewer::SetBackgroundColor(const TColorVector& c) {
    background_ = c;
    update();
}

int TGLSceneViewer::Dpi() const {
    // A value set by SetDpi wins if positive; 0 or less goes back to the screen. Adding 0.5
    // rounds, so 95.6 becomes 96.
    if (dpi_ > 0) return dpi_;
    const QScreen* s = screen();
    return s ? int(s->logicalDotsPerInchX() + 0.5) : 96;
}

TRenderTarget TGLSceneViewer::Target() const {
    // A collapsed widget still counts as one pixel each way, which keeps zero out of the lens
    // calculations.
    return {std::max(1, width()), std::max(1, height()), Dpi(), background_, FaceCulling};
}

void TGLSceneViewer::initializeGL() {
    renderer_ = std::make_unique<TGLRenderer>();
}

void TGLSceneViewer::paintGL() {
    WatchScene(); // the camera may have moved into another scene
    const TRenderTarget t = Target();
    // Our lens model works in device-independent pixels; the framebuffer may be larger.
    TRenderTarget gl = t;
    // Size and Dpi grow by the same ratio so that the lens shows the same view: 800 x 600 at 96
    // dpi with ratio 1.5 becomes 1200 x 900 at 144.
    gl.Width = int(t.Width * devicePixelRatioF());
    gl.Height = int(t.Height * devicePixelRatioF());
    gl.Dpi = int(t.Dpi * devicePixelRatioF());
    // Changes inside an update batch ask for no repaint; a repaint the window system asks for
    // meanwhile shows the scene as it stands.
    if (camera_ && watched_) {
        renderer_->Render(*watched_, *camera_, gl);
    } else {
        glClearColor(t.Background.X, t.Background.Y, t.Background.Z, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // Runs after the picture is drawn, and also when there is no camera and only the background
    // was cleared.
    if (OnPostRender) {
        QPainter painter(this);
        OnPostRender(this, painter);
    }
}

TGLBaseSceneObject* TGLSceneViewer::GetPickedObject(int x, int y) {
    // Before the context is valid there is no renderer to pick with.
    if (!camera_ || !watched_ || !isValid()) return nullptr;
    makeCurrent();
    // The unscaled size is used so that x and y from mouse events address the picture directly.
    const TRenderTarget t = Target();
    // The id pass needs exact colours: a plain framebuffer without multisampling.
    QOpenGLFramebufferObject fbo(t.Width, t.Height, QOpenGLFramebufferObject::Depth);
    fbo.bind();
    TGLBaseSceneObject* hit = renderer_->PickAt(*watched_, *camera_, t, x, y);
    fbo.release();
    doneCurrent();
    return hit;
}

void TGLSceneViewer::ScreenRay(int x, int y, TAffineVector& origin, TAffineVector& direction) const {
    // Without a camera, origin and direction keep what the caller put in them.
    if (!camera_) return;
    const TRenderTarget t = Target();
    // Half a pixel is added to aim through the pixel's centre: column 10 becomes 10.5.
    camera_->ScreenRay(t.Width, t.Height, t.Dpi, x + 0.5f, y + 0.5f, origin, direction);
}

bool TGLSceneViewer::ScreenVectorIntersectWithPlane(int x, int y, const TAffineVector& planePoint,
                                                    const TAffineVector& planeNormal,
                                                    TAffineVector& hit) const {
    if (!camera_) return false;
    TAffineVector o, d;
    ScreenRay(x, y, o, d);
    return RayPlaneIntersect(o, d, planePoint, planeNormal, hit);
}

QImage TGLSceneViewer::RenderToImage() {
    // The image is in framebuffer pixels, so at a device ratio of 2 it is twice the widget's width
    // and height.
    return grabFramebuffer();
}

TGLFacts TGLSceneViewer::GLFacts() {
    makeCurrent();
    TGLFacts f = QueryGLFacts();
    const QSurfaceFormat fmt = format();
    // Anything but an explicit single buffer counts as double buffered, including the default swap
    // behaviour.
    f.DoubleBuffered = fmt.swapBehavior() != QSurfaceFormat::SingleBuffer;
    f.Stereo = fmt.stereo();
    doneCurrent();
    return f;
}

vclui::VirtualKeys::TShiftState TGLSceneViewer::ShiftStateOf(const QMouseEvent* e) const {
    using namespace vclui::VirtualKeys;
    TShiftState s = 0;
    const auto mods = e->modifiers();
    if (mods & Qt::ShiftModifier) s |= ssShift;
    if (mods & Qt::AltModifier) s |= ssAlt;
    if (mods & Qt::ControlModifier) s |= ssCtrl;
    // These are the buttons still down after the event: a press includes the new button, a release
    // no longer includes the one let go.
    const auto b = e->buttons();
    if (b & Qt::LeftButton) s |= ssLeft;
    if (b & Qt::RightButton) s |= ssRight;
    if (b & Qt::MiddleButton) s |= ssMiddle;
    // Qt's default double-click handler calls mousePressEvent, so a double click reaches
    // OnMouseDown with this bit set.
    if (e->type() == QEvent::MouseButtonDblClick) s |= ssDouble;
    return s;
}

namespace {

// Buttons other than right and middle, such as the side buttons, are reported as left.
TMouseButton ButtonOf(Qt::MouseButton b) {
    return b == Qt::RightButton ? mbRight : (b == Qt::MiddleButton ? mbMiddle : mbLeft);
}

} // namespace

void TGLSceneViewer::mousePressEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    if (OnMouseDown) OnMouseDown(this, ButtonOf(e->button()), ShiftStateOf(e), p.x(), p.y());
}

void TGLSceneViewer::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    if (OnMouseUp) OnMouseUp(this, ButtonOf(e->button()), ShiftStateOf(e), p.x(), p.y());
}

void TGLSceneViewer::mouseMoveEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    if (OnMouseMove) OnMouseMove(this, ShiftStateOf(e), p.x(), p.y());
}

void TGLSceneViewer::wheelEvent(QWheelEvent* e) {
    using namespace vclui::VirtualKeys;
    // ShiftStateOf takes a mouse event, so the modifiers are gathered again here, without button
    // bits.
    TShiftState s = 0;
    if (e->modifiers() & Qt::ShiftModifier) s |= ssShift;
    if (e->modifiers() & Qt::ControlModifier) s |= ssCtrl;
    if (e->modifiers() & Qt::AltModifier) s |= ssAlt;
    const QPoint p = e->position().toPoint();
    // Qt counts the angle in eighths of a degree, so one notch of a common wheel gives 120 or
    // -120; purely sideways scrolling gives 0.
    if (OnMouseWheel) OnMouseWheel(this, s, e->angleDelta().y(), p.x(), p.y());
}

} // namespace gls
