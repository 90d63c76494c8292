// Small types every part of the 3D view shares: the role of a machine-model part (decoded from its
// TagFloat by GetAction), the start record of a machine axis, stored camera positions, tool-path
// nodes, and the view's enumerations and records.
#pragma once

#include "core/MorvisXM_TLB.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/VirtualKeys.h"
#include "sim3d/GLInherited2.h"

#include <cstdint>
#include <string>

// Role fields are one byte each; a digit beyond its enumeration stays in the record as its number.
enum TPathMove : uint8_t { pmNone, pmVisible, pmBoolPath, pmSingleGroupPath, pmBoolWithChild, pmBoolIsChild };
enum TAxisMove : uint8_t { amNone, amXAxis, amYAxis, amZAxis };
enum TAxisType : uint8_t { atPosBedMove, atNegBedMove, atPosSpinMove, atNegSpinMove };
enum TPartType : uint8_t {
    ptNone,
    ptBillet,
    ptWorkArea,
    ptToolHolder,
    ptWorkHolder,
    ptToolChanger,
    ptToolTurret,
    ptGuard,
    ptMovePipe
};
enum TWorkArea : uint8_t { waNone, waMDFNone, waSlotNone, waMDFSlot, waMDFSlotNone, waSlot };
enum TToolHolder : uint8_t { thNone, thArmature };
enum TToolChangeType : uint8_t { tcNone, tcAllInTC, tcZAxisComboTC };
enum TPick : uint8_t { piNone, piMove, piMoveChild, piPath, piPathChild, piVisibleBtn, piAxis };

struct TAction {
    TPathMove PathMove = pmNone;
    TAxisMove AxisMove = amNone;
    TPartType PartType = ptNone;
    TWorkArea WorkArea = waNone;
    TToolHolder ToolHolder = thNone;
    TToolChangeType ToolChangeType = tcNone;
    TAxisMove PipeAnchor = amNone;
    TAxisType AxisType = atPosBedMove;
    bool operator==(const TAction&) const = default;
};
static_assert(sizeof(TAction) == 8);

// The last role decoded by GetAction.
extern TAction objectAction;
// Decodes a part's role from its TagFloat (an integer part and up to three decimals).
TAction GetAction(float FloatTag);

// The view's enumerations that the component publishes are the type library's own, so the component and
// the view can never disagree on a value.
using TxOutputModeType = MorvisXM_TLB::TxModeType;
using enum MorvisXM_TLB::TxModeType;
enum TVisualMode { mVr, m3D, m2D };
using MorvisXM_TLB::TxClickBtn;
using enum MorvisXM_TLB::TxClickBtn;
using MorvisXM_TLB::TxCutterType;
using enum MorvisXM_TLB::TxCutterType;
using MorvisXM_TLB::TxOverVis;
using enum MorvisXM_TLB::TxOverVis;
using MorvisXM_TLB::TxWorkHolder;
using enum MorvisXM_TLB::TxWorkHolder;
using MorvisXM_TLB::TxMachMode;
using enum MorvisXM_TLB::TxMachMode;
using MorvisXM_TLB::TxUnits;
using enum MorvisXM_TLB::TxUnits;
enum TAxisMoveCmd { mcJog, mcJogStep, mcFeed, mcRapid, mcArcCW, mcArcCCW, mcHighLite, mcSelect };
enum TBaseType { btNone, btMDF, btSlot };
enum TLPlatePos { lpCenter, lpBottomLeft, lpBottomRight, lpTopRight, lpTopLeft };
enum TSound { sNone, sCutting, sAxisMove, sAxisStart, sAxisEnd, sTCMoveIn, sTCMoveOut, sTurretRot };
enum TBilletShape { bsRect, bsCircle, bsPoly, bsLoad };
enum TPosType { ptInitNotVis, ptInitVis, ptSwitch };

struct TPoint3D {
    double X = 0, Y = 0, Z = 0;
};
struct TPointS {
    float X = 0, Y = 0;
};
struct TSizeS {
    double cx = 0, cy = 0, cz = 0;
};
struct TBilletSizePos {
    TSizeS Size;
    TPointS Pos;
};
struct TScreenPoint {
    int32_t X = 0, Y = 0;
};
// A navigation drag: Shift holds the key and button state in the VCL set's bit order, so 8 is a
// left-button turn, 12 a left-button orbit with Ctrl, 16 a right-button pan and 24 a two-button walk.
struct TMover {
    TScreenPoint CurrentP, StartP;
    vclui::VirtualKeys::TShiftState Shift = 0;
};
struct TToolOffset {
    float World = 0, Proxy = 0;
};
struct TToolInfo {
    TCutterType ToolType = ctSlot;
    double Diameter = 0, Length = 0, Offset = 0, FluteLen = 0, ToolAngle = 0; // millimetres, degrees
};
struct TAxisPos {
    gls::TVector StartV, EndV, DirectV, RotAxis;
    float MovePerTimeStep = 0;
    gls::TGLBaseSceneObject* Axis = nullptr;
    int32_t NoSteps = 0, Step = 0;
    bool Arc = false;
    float Radius = 0;
    bool Active = false;
};

TPoint3D Point3D(float AX, float AY, float AZ);

// The common base of the view's small object records, so that Copy can take any of them.
class TMorvisObject {
public:
    virtual ~TMorvisObject() = default;
};

// Where one machine axis stood when the model was loaded; its travel is measured from there.
class TAxisStart : public TMorvisObject {
public:
    TAxisStart(gls::TGLBaseSceneObject* AxisObj, int32_t Axis, TAxisType AxisType);

    gls::TGLBaseSceneObject* AxisObj = nullptr; // may be absent; not owned
    int32_t Axis = -1;                          // 0 X, 1 scene Y, 2 scene Z; negative for none
    float Start = 0;
    bool Negative = false;
    bool MoveBed = false;

    float Offset(float Value) const;
    float GetAxisPos() const;
    float GetDircValue(float Value) const;
};

class TPosObj : public TMorvisObject {
public:
    gls::TVector Position, Direction, Rotation, Up;
    std::string Hint;
    bool HasValue = false;
    // From another TPosObj: everything but Rotation; any other source changes nothing.
    void Copy(const TMorvisObject* Source);
};

class TNodeObj : public TMorvisObject {
public:
    int32_t LineNumber = 0;
    int32_t Node = -1; // index of the line node in the tool path
    TAxisMoveCmd AxisMove = mcFeed;
    bool Arc = false;
    bool Selected = false;
    int32_t StartI = 0, EndI = 0;
};
