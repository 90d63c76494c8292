// Cameras with the lens model, and light sources.
#pragma once

#include "platform/scene/SceneObject.h"

namespace gls {

enum TGLCameraStyle { csPerspective, csOrthogonal };

// The lens model. The screen is film: MaxDim pixels (the larger side of the viewer) at dpi dots per
// inch. Perspective: the half-angle of view over the larger side satisfies
//   tan(half angle) = 25.4 * MaxDim / (2 * dpi * FocalLength * SceneScale),
// so a longer lens or a larger scene scale narrows the view. The near plane lies at
//   NearPlane = NearPlaneBias * FocalLength * 2 * dpi / (25.4 * MaxDim)
// and the far plane DepthOfView beyond it. Orthogonal: the view over the larger side is
//   100 * NearPlaneBias / (FocalLength * SceneScale)
// units wide, the width a 50 mm lens's near plane would show at that focal length.
class TGLCamera : public TGLBaseSceneObject {
    GLS_OBJECT(TGLCamera)
    TGLCameraStyle CameraStyle = csPerspective;
    float FocalLength = 50;
    float DepthOfView = 100;
    float SceneScale = 1;
    float NearPlaneBias = 1;
    TGLBaseSceneObject* TargetObject = nullptr; // not owned

    // Works out the near plane for a viewer of width x height pixels at dpi and returns the
    // projection matrix (OpenGL clip space).
    TMatrix ApplyPerspective(int width, int height, int dpi);
    float NearPlane() const { return nearPlane_; }
    // World to eye co-ordinates.
    TMatrix ViewMatrix() const;
    // The ray through pixel (x, y) (from the top left, pixel centres at +0.5) of such a viewer, in
    // absolute co-ordinates: from the near plane, Direction of length 1.
    void ScreenRay(int width, int height, int dpi, float x, float y, TAffineVector& origin,
                   TAffineVector& direction) const;
    // Where an absolute point shows in such a viewer (pixels from the top left); false behind the
    // camera.
    bool WorldToScreen(int width, int height, int dpi, const TAffineVector& p, float& x, float& y) const;
    // Orbits the camera about its target (TargetObject, or the point DepthOfView/2 ahead when none):
    // pitchDelta degrees up or down, turnDelta degrees about the camera's up axis; the distance stays
    // and the camera keeps looking at the target.
    void MoveAroundTarget(float pitchDelta, float turnDelta);
    // Moves the camera along the line to its target by a factor of the distance (0.5 halves it).
    void AdjustDistanceToTarget(float factor);
    float DistanceToTarget() const;
    TAffineVector TargetPoint() const;

private:
    struct Frustum {
        double nearP, farP, hx, hy; // half extents at the near plane (perspective) or of the view
        bool ortho;
    };
    Frustum FrustumFor(int width, int height, int dpi) const;
    float nearPlane_ = 1;
};

// Where a ray meets a plane; false when it runs parallel to it or the plane lies behind the origin.
bool RayPlaneIntersect(const TAffineVector& origin, const TAffineVector& direction,
                       const TAffineVector& planePoint, const TAffineVector& planeNormal, TAffineVector& hit);

enum TLightStyle { lsSpot, lsOmni, lsParallel };

class TGLLightSource : public TGLBaseSceneObject {
    GLS_OBJECT(TGLLightSource)
    TLightStyle LightStyle = lsOmni;
    bool Shining = true;
    TColorVector Ambient{0, 0, 0, 1};
    TColorVector Diffuse{1, 1, 1, 1};
    TColorVector Specular{1, 1, 1, 1};
    TAffineVector SpotDirection{0, 0, -1};
    float SpotCutOff = 180;
    float ConstAttenuation = 1, LinearAttenuation = 0, QuadraticAttenuation = 0;
};

} // namespace gls
