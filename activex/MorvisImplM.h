// The MorvisXM control: the 3D view form and the object a host talks to through IMorvisFormXM.
#pragma once

#include "platform/app/Messages.h"
#include "platform/com/Com.h"
#include "platform/scene/Movement.h"
#include "platform/win/SingleInstance.h"
#include "sim3d/MorvisFrame.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

class QMenu;
class QAction;
class QRect;

namespace activex {

// Calls a function for the events of the objects it watches; true swallows the event.
class TEventFilter : public QObject {
public:
    explicit TEventFilter(std::function<bool(QObject*, QEvent*)> f) : FFilter(std::move(f)) {}
    bool eventFilter(QObject* watched, QEvent* event) override { return FFilter(watched, event); }

private:
    std::function<bool(QObject*, QEvent*)> FFilter;
};

// The control's form: the 3D view with what the control adds to it (the wheel, the camera position
// buttons, the path bar, the machine sounds, the router's work, the paced waits).
class TMorvisFormXM : public TMorvisFrame {
public:
    TMorvisFormXM();
    ~TMorvisFormXM() override;

    double FeedValue = 0, SpeedValue = 0;
    double CurrentFO = 100, CurrentSO = 100;
    int32_t CycleState = 0, LineNumber = -1, MachMode = 0;
    bool MachineLoaded = false;

    // Feed and speed override from the knobs' turn angles, within their ranges.
    static double FeedOverrideOf(double angle);
    static double SpeedOverrideOf(double angle);
    double KnobFeedAngle() const { return FeedPotAngle; }
    double KnobSpeedAngle() const { return SpeedPotAngle; }

    // The view's set-up, then the control's own handlers and the creation texts translated.
    void Initialise() override;
    bool InitialiseMachine() override;
    // The host's translation of a user text (unchanged without a host).
    std::string Translate(const std::string& Text);

    // ---- navigation ----
    // The wheel zooms in the 3D view only, as a right drag of delta / 6 pixels; true when handled.
    bool ViewerMouseWheel(int WheelDelta, int X, int Y);
    // In VR the part under the pointer is picked before the press returns (no door hinge rule).
    void ViewerMouseDown(void* Sender, int Button, TShiftState Shift, int X, int Y) override;
    void CenterSqrMouseMove(TShiftState Shift, int X, int Y);
    void CenterSqrMouseUp(int X, int Y);
    // Datum corner 5 (X origin, half the Y size, half the height down) besides the view's corners.
    static gls::TAffineVector DatumVecOf(int32_t DatumPos, bool UpperPos, bool Shifted,
                                         const gls::TAffineVector& Shift, const gls::TAffineVector& Size);
    gls::TAffineVector DatumVec() const override;
    // The path bar's hint for a mouse X over it (false: the hint stays).
    static bool PathPosBarHintAt(int X, const int (&Widths)[5], int BarWidth, std::string& Hint);

    // ---- path position bar, go-to-line, zoom all ----
    void PathPosBarDrawPanel(QPainter& Painter, int Panel, const QRect& Rect);
    void PathPosBarMouseMove(int X);
    void GoLineNoClick();
    void TBZoomAll2DClick();
    // The position buttons answer through their press and menu here, not the view's plain click.
    void PosBtnClick(int32_t) override {}

    // ---- camera position buttons ----
    bool PosListGuard(int32_t Index) const;
    void PosBtnMouseDown(QToolButton* Btn, Qt::MouseButton Button, int X, int Y);
    void RecallPosition(QToolButton* Btn);
    void MakeCurrent(QToolButton* Btn);
    void PosBtnSetPositionClick(bool FromMenuItem);
    void PosBtnClearPositionClick();
    void PosBtnEditNameClick();
    // A key of the form (previewed from its children); true when it pressed a position button.
    bool FormKeyDown(int Key);
    void MSetCameraPos(int32_t X, int32_t Y, int32_t Index, bool LeftBtn);
    std::string GetCameraPosHint(int32_t Index) const;
    QMenu* PosBtnPopup = nullptr;
    QAction *PosBtnSetPosition = nullptr, *PosBtnClearPosition = nullptr, *PosBtnEditName = nullptr;
    QToolButton* PopupComponent = nullptr;

    // ---- host window ----
    // The control's application message hook: dropped files (0x233), copy data (0x4A) and 0x52
    // posted to the host's application window go on to its main form, once SetHandles has named two
    // different windows. Copy data goes as a copy of its payload, alive while the main form handles it.
    void AppMessageForward(vcl::TMessage& Msg, vcl::HWND Handle, bool& Handled);
    void ViewerPanelResized();
    void btnDoorOpenClick();

    // ---- collisions and swarf ----
    // Colours what the tool hits (once per colliding pair of a check).
    void CollisionManagerCollision(void* Sender, gls::TGLBaseSceneObject* A, gls::TGLBaseSceneObject* B);
    // Shows the swarf while cutting and keeps its pool at 100 chips (refilled below 99).
    void UpdateSwarf() override;
    void SwarfActivateParticle(void* Sender, gls::TGLBaseSceneObject* Particle);
    void RandomiseSwarfNode(gls::TGLMovementNode& Node);
    void SwarfPathEnd(void* Sender, gls::TGLMovementPath* Path, bool& Looped);
    // The chips' random generator (seeded once when the form is made).
    void SetRandomSeed(uint32_t Seed);
    double Random();
    std::vector<gls::TGLBaseSceneObject*> SwarfList; // live chips; landed ones leave empty entries

private:
    void BindControlHandlers();
    void BindBilletCollision();
    void BuildSwarfTemplate();
    void KillLandedSwarf();
    std::mt19937 FRandom{std::random_device{}()};
    int FMessageHook = 0;
    vcl::HWND FForwardHandle = 0; // delivers the forwarded copies in queue order
    std::map<uint64_t, std::unique_ptr<win::TCopyData>> FForwardedCopies;
    uint64_t FNextCopy = 1;
    std::vector<gls::TGLBaseSceneObject*> FSwarfToKill;
    std::unique_ptr<TEventFilter> FFilter;
    bool FWheelDragging = false;
};

// Makes a new control and gives the host the interface asked for.
com::HRESULT CreateMorvisFormXM(const com::IID& iid, void** object);
// Controls alive in this process.
int32_t LiveControls();

} // namespace activex
