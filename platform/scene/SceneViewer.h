// The scene viewer: a window that shows a scene through a camera (QOpenGLWidget), repaints when the
// scene changes, hands mouse input to its owner and lets it paint over the picture.
#pragma once

#include "platform/scene/Camera.h"
#include "platform/scene/Renderer.h"
#include "platform/ui/VirtualKeys.h"

#include <QOpenGLWidget>

#include <functional>
#include <memory>

class QPainter;

namespace gls {

enum TMouseButton { mbLeft, mbRight, mbMiddle };

class TGLSceneViewer : public QOpenGLWidget {
    Q_OBJECT
public:
    explicit TGLSceneViewer(QWidget* parent = nullptr);
    ~TGLSceneViewer() override;

    // The camera decides the scene shown (the camera's scene); several viewers may show one scene.
    TGLCamera* Camera() const { return camera_; }
    void SetCamera(TGLCamera* camera);
    TColorVector BackgroundColor() const { return background_; }
    void SetBackgroundColor(const TColorVector& c);
    // Dots per inch the lens model uses (the screen's by default).
    int Dpi() const;
    void SetDpi(int dpi) { dpi_ = dpi; }

    bool FaceCulling = true; // the buffer's back-face culling

    // Painted over the rendered picture, after every render.
    std::function<void(void* Sender, QPainter& painter)> OnPostRender;
    std::function<void(void*Sender, TMouseButton Button, vclui::VirtualKeys::TShiftState Shift, int X, int Y)>
        OnMouseDown, OnMouseUp;
    std::function<void(void* Sender, vclui::VirtualKeys::TShiftState Shift, int X, int Y)> OnMouseMove;
    std::function<void(void* Sender, vclui::VirtualKeys::TShiftState Shift, int WheelDelta, int X, int Y)>
        OnMouseWheel;

    // The visible object in front under a pixel of this viewer; nullptr over the background.
    TGLBaseSceneObject* GetPickedObject(int x, int y);
    // The ray through a pixel and where it meets a plane (absolute co-ordinates).
    void ScreenRay(int x, int y, TAffineVector& origin, TAffineVector& direction) const;
    bool ScreenVectorIntersectWithPlane(int x, int y, const TAffineVector& planePoint,
                                        const TAffineVector& planeNormal, TAffineVector& hit) const;
    // The rendered picture at the viewer's size.
    QImage RenderToImage();
    // The facts of this viewer's GL context.
    TGLFacts GLFacts();

    vclui::VirtualKeys::TShiftState ShiftStateOf(const QMouseEvent* e) const;

protected:
    void initializeGL() override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    void WatchScene();
    TRenderTarget Target() const;

    TGLCamera* camera_ = nullptr;
    TGLScene* watched_ = nullptr;
    int listener_ = 0;
    int cameraWatch_ = 0;
    TColorVector background_{0, 0, 0, 1};
    int dpi_ = 0;
    std::unique_ptr<TGLRenderer> renderer_;
};

} // namespace gls
