// Shared vocabulary of the interpreter and the machine links: blocks, the modal record, enumerations,
// event types and keyword tables.
//
// Conventions every module relies on:
// - Not given: a real word is 9e9 (compared exactly), an integer word -1000, a group value or a
//   controller count 9999999 (NotGivenReal, NotGivenWord, NotGivenCount).
// - Events are std::function members whose first parameter is `void* Sender`, the object that fires
//   the event. Handlers compare it by identity with the objects they know; a handler that needs the
//   sender's type keeps a typed pointer of its own. Every module's events follow this form.
// - Enumerations are unscoped with their values in the global namespace and ordinals as stored, so a
//   value indexes its table directly (CycleStateStrings[csRunning]).
// - Lengths are millimetres and feeds millimetres per minute once the metric stage has run.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

// ---------------------------------------------------------------------------------------------------
// An array indexed from Lo to Hi inclusive, for tables whose indexes start elsewhere than 0.
template <class T, int Lo, int Hi> struct TRangeArray {
    static_assert(Lo <= Hi);
    std::array<T, static_cast<std::size_t>(Hi - Lo + 1)> items{};

    static constexpr int Low() { return Lo; }
    static constexpr int High() { return Hi; }
    constexpr T& operator[](int i) { return items[static_cast<std::size_t>(i - Lo)]; }
    constexpr const T& operator[](int i) const { return items[static_cast<std::size_t>(i - Lo)]; }
    friend constexpr bool operator==(const TRangeArray&, const TRangeArray&) = default;
};

// ---------------------------------------------------------------------------------------------------
// Marks of a value not given.
inline constexpr double NotGivenReal = 9e9; // bit pattern 0x4200C388D0000000
inline constexpr int32_t NotGivenWord = -1000;
inline constexpr int32_t NotGivenCount = 9999999;

// Pseudo G codes: a block with a negative G carries an instruction instead of a motion.
inline constexpr int32_t fnc_noOperation = -1000;
inline constexpr int32_t BilletDef = -1;
inline constexpr int32_t ToolDef = -3;
inline constexpr int32_t StepDef = -4;
inline constexpr int32_t NoStepDef = -5;
inline constexpr int32_t EdgeMove = -6;
inline constexpr int32_t ShowQuestion = -11;
inline constexpr int32_t ShowExclimation = -12;
inline constexpr int32_t ClearMessage = -13;
inline constexpr int32_t EndOfFile = -101;

// G codes by role.
inline constexpr int32_t fnc_fastTraverse = 0;
inline constexpr int32_t fnc_linear = 1;
inline constexpr int32_t fnc_clockwise = 2;
inline constexpr int32_t fnc_counterClockwise = 3;
inline constexpr int32_t fnc_dwell = 4;
inline constexpr int32_t fnc_PolarOff = 15;
inline constexpr int32_t fnc_PolarOn = 16;
inline constexpr int32_t fnc_PlaneSelectXY = 17;
inline constexpr int32_t fnc_PlaneSelectXZ = 18;
inline constexpr int32_t fnc_PlaneSelectYZ = 19;
inline constexpr int32_t fnc_imperial = 20;
inline constexpr int32_t fnc_metric = 21;
inline constexpr int32_t fnc_gotoReference = 28;
inline constexpr int32_t fnc_noComp = 40;
inline constexpr int32_t fnc_leftComp = 41;
inline constexpr int32_t fnc_rightComp = 42;
inline constexpr int32_t fnc_ToolLengthplus = 43;
inline constexpr int32_t fnc_ToolLengthminus = 44;
inline constexpr int32_t fnc_ToolLengthcancel = 49;
inline constexpr int32_t fnc_ScaleOff = 50;
inline constexpr int32_t fnc_ScaleOn = 51;
inline constexpr int32_t fnc_OFFset54 = 54;
inline constexpr int32_t fnc_OFFset55 = 55;
inline constexpr int32_t fnc_OFFset56 = 56;
inline constexpr int32_t fnc_OFFset57 = 57;
inline constexpr int32_t fnc_OFFset58 = 58;
inline constexpr int32_t fnc_OFFset59 = 59;
inline constexpr int32_t fnc_RotationOn = 68;
inline constexpr int32_t fnc_RotationOff = 69;
inline constexpr int32_t fnc_peckDrill_73 = 73;
inline constexpr int32_t fnc_tapping_74 = 74;
inline constexpr int32_t fnc_boring_76 = 76;
inline constexpr int32_t fnc_deactivate = 80;
inline constexpr int32_t fnc_boring_81 = 81;
inline constexpr int32_t fnc_boring_82 = 82;
inline constexpr int32_t fnc_peckDrill = 83;
inline constexpr int32_t fnc_tapping = 84;
inline constexpr int32_t fnc_boring_85 = 85;
inline constexpr int32_t fnc_boring_86 = 86;
inline constexpr int32_t fnc_boring_87 = 87;
inline constexpr int32_t fnc_boring_89 = 89;
inline constexpr int32_t fnc_absolute = 90;
inline constexpr int32_t fnc_incremental = 91;
inline constexpr int32_t fnc_floatingDatum = 92;
inline constexpr int32_t fnc_perMinFeed = 94;
inline constexpr int32_t fnc_perRPMfeed = 95;
inline constexpr int32_t fnc_initReturn = 98;
inline constexpr int32_t fnc_rPointReturn = 99;
inline constexpr int32_t fnc_CylindricalInterp = 107;
inline constexpr int32_t fnc_floatingDatumCancel = 922;

// M codes by role.
inline constexpr int32_t fnc_endProgram = 0;
inline constexpr int32_t fnc_progend = 2;
inline constexpr int32_t fnc_endofprogram = 30;
inline constexpr int32_t fnc_SubProgram = 98;
inline constexpr int32_t fnc_SubReturn = 99;

// Limits.
inline constexpr int32_t Max_G_code = 999;
inline constexpr int32_t Max_M_code = 173;
inline constexpr int32_t Max_tools = 100;
inline constexpr int32_t Max_Speed = 50000;
inline constexpr int32_t MaxToolCount = 32;
inline constexpr int32_t Max_subs = 300;

// Cylinder-wrap modes of TCNC_data::CylinderMode and TCNC_Groups::CylinderMode.
inline constexpr int32_t CylinderModeOff = 0;
inline constexpr int32_t XCylinderMode = 1;
inline constexpr int32_t YCylinderMode = 2;
inline constexpr int32_t ZCylinderMode = 3;

// Indexes of TCNC_Groups::groups.
inline constexpr int group00 = 0;
inline constexpr int group01 = 1;
inline constexpr int group02 = 2;
inline constexpr int group03 = 3;
inline constexpr int group04 = 4;
inline constexpr int group05 = 5;
inline constexpr int group06 = 6;
inline constexpr int group07 = 7;
inline constexpr int group08 = 8;
inline constexpr int group09 = 9;
inline constexpr int group10 = 10;
inline constexpr int group11 = 11;
inline constexpr int group12 = 12;
inline constexpr int group13 = 13;
inline constexpr int group14 = 14;
inline constexpr int group15 = 15;
inline constexpr int group16 = 16;
inline constexpr int group17 = 17;
inline constexpr int group18 = 18;
inline constexpr int group19 = 19;
inline constexpr int group20 = 20;
inline constexpr int group21 = 21;
inline constexpr int group22 = 22;
inline constexpr int group_m = 23;
inline constexpr int group_s = 24;
inline constexpr int group_t = 25;
inline constexpr int group_skip = 26;
inline constexpr int group_unknown = 27;
inline constexpr int group_morvane = 28;

// Other constants.
inline constexpr const char* CrLf = "\r\n";
inline constexpr char CR = '\r';
inline constexpr char LF = '\n';

inline constexpr int32_t WM_PENDING = 1024;
inline constexpr int32_t WM_IDLE = 1025;
inline constexpr int32_t WM_NOTSAFE = 1026;
inline constexpr int32_t WM_CHECKSUM = 1027;
inline constexpr int32_t WM_CLOSEMACHINE = 1028;
inline constexpr int32_t WM_POSTNEXTBLOCK = 1029;

inline constexpr int Home_X = 0;
inline constexpr int Home_Y = 1;
inline constexpr int Home_Z = 2;
inline constexpr int Xi = 0;
inline constexpr int Yi = 1;
inline constexpr int Zi = 2;
inline constexpr int Wi = 3;

inline constexpr int axis_X = 0;
inline constexpr int axis_Y = 1;
inline constexpr int axis_Z = 2;
inline constexpr int axis_XY = 3;
inline constexpr int axis_XZ = 4;
inline constexpr int axis_YZ = 5;
inline constexpr int axis_XYZ = 6;
inline constexpr int axis_IV = 13;

inline constexpr int TbarX = 0;
inline constexpr int TbarY = 1;
inline constexpr int TbarZ = 2;
inline constexpr int TbarTool = 3;
inline constexpr int ButContMode = 18;
inline constexpr int ButStepmode = 19;
inline constexpr int ButMachineCords = 2;
inline constexpr int ButWorkPieceCords = 4;
inline constexpr int ButJogCont = 0;
inline constexpr int ButJogStep = 1;
inline constexpr int ButSpindleOff = 2;
inline constexpr int ButSpindleOn = 3;
inline constexpr int ButCoolantOff = 5;
inline constexpr int ButCoolantOn = 6;
inline constexpr int ToolItemsCount = 7;

// ---------------------------------------------------------------------------------------------------
// Shared enumerations (ordinal = position).
enum TInputs : int32_t {
    iNone,
    iFile,
    iEditorFast,
    iCompiled,
    iFanuc21i,
    iBMP,
    iMCD,
    iHPGL,
    iMDI,
    iFanucOM,
    iEdgeCAM,
    iFastFile,
    iEditor,
    IEditorModern
};
inline constexpr int TInputsCount = 14;

enum TOutputs : int32_t { oCompiled, oGeneric, oOpenGL, oDraw2D3D, oParsed, oMachine };
inline constexpr int TOutputsCount = 6;

enum TCycleState : int32_t { csStopped, csPaused, csRunning, csRewind, csBlockSearching, csSingleStepping };
inline constexpr int TCycleStateCount = 6;

enum TMachineMode : int32_t {
    modeHome,
    modeJog,
    modeAuto,
    modeMDI,
    modeEdit,
    modeCanJog,
    modeCannotJog,
    modeIncJog,
    modeHWX,
    modeHWY,
    modeHWZ
};

enum TJogKeys : int32_t {
    jXplus,
    jXminus,
    jYplus,
    jYminus,
    jZplus,
    jZminus,
    jFeedUp,
    jFeedDown,
    jSpeedUp,
    jSpeedDown,
    jStop,
    jIVPlus,
    jIVMinus
};
inline constexpr int TJogKeysCount = 13;

enum TMoveType : int32_t { mtLinear, mtArc, mtRapid };
enum TDDEStatus : int32_t { Busy, Idle, Not_Ready, Error };
enum TFWresult : int32_t { fwOK, fwCancel, fwNO };
enum TCIMRS232Read : int32_t { crNone, crFile, crStatus, crBlock };
enum TDisplayType : int32_t { disMach, disProg, disNone };

enum TzzType : int32_t {
    TPosX,
    TPosY,
    TPosZ,
    TIdleX,
    TIdleY,
    TIdleZ,
    TPendingX,
    TPendingY,
    TPendingZ,
    TZZInputs,
    TStopSwitch,
    TAnalogue1,
    TAnalogue2,
    TXIO1,
    TXIO2,
    TXIO3
};

enum TCutterTypes : int32_t {
    ctSlotMill,
    ctEndMill,
    ctBallNose,
    ctSlabMill,
    ctDrill,
    ctCentreDrill,
    ctTapered,
    ctDove,
    ctTee,
    ctEngrave,
    ctUnknown
};
inline constexpr int TCutterTypesCount = 11;

// The word kinds of the modal record; also the letter's position (minus one) in the parser's table.
enum TableItems : int32_t {
    errorPrefix,
    xPrefix,
    yPrefix,
    zPrefix,
    uprefix,
    vPrefix,
    wPrefix,
    pPrefix,
    qPrefix,
    rPrefix,
    iprefix,
    jPrefix,
    kprefix,
    fPrefix,
    dprefix,
    lprefix,
    aPrefix,
    bprefix,
    cPrefix,
    gCode,
    mCode,
    MorvanePrefix,
    hPrefix,
    sPrefix,
    tPrefix,
    nprefix,
    oPrefix,
    percentPrefix,
    commentPrefix,
    SkipPrefix,
    plingPrefix,
    questionPrefix,
    MorvaneClosePrefix,
    KXprefix,
    KYprefix,
    macroPrefix,
    arcAngle,
    arcRadius,
    CornerChamferPrefix
};
inline constexpr int TableCount = 39;

enum directivetypes : int32_t {
    billetdefdirective,
    edgemovedirective,
    tooldefdirective,
    clearmessagesdirective,
    stepdirective,
    nostepdirective,
    showDirective,
    noShowDirective,
    subprogramdirective,
    invaliddirective
};
inline constexpr int directivetypesCount = 10;

enum TMacroTypes : int32_t { MGoto, MVarDeclare, MIf };
enum TMathsOps : int32_t { Madd, Msubtract, Mmultiply, Mdivide };
enum TMathModifier : int32_t { MMSin, MMCos, MMTan, MMATan, MMSqrt, MMAbs, MMRound, MMNone };
enum TMacroConditions : int32_t { Meq, Mne, Mgt, Mge, Mlt, Mle, MNoCon };
enum commandtypes : int32_t { Input, Output, Wait, CommandError };

enum TUnits : int32_t { Metric, Inch };

// The active transformations shown by the transformations window.
enum TTransform : int32_t { tranMirrorX, tranMirrorY, tranRotation, tranScaling };
using TTransforms = std::bitset<4>; // indexed by TTransform

// Font styles of the editor's syntax colours.
enum TFontStyle : int32_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = std::bitset<4>; // indexed by TFontStyle

// ---------------------------------------------------------------------------------------------------
// One finished block, as the pipeline hands it to the outputs and the machines. Copies are full
// copies (copy construction, assignment or Assign).
class TCNC_data {
public:
    int32_t S = NotGivenWord;
    int32_t M = NotGivenWord;
    int32_t T = NotGivenWord;
    int32_t G = NotGivenWord;
    int32_t H = NotGivenWord;
    int32_t Offset = NotGivenWord;
    int32_t LengthOffset = NotGivenWord;
    double F = NotGivenReal;
    double X = NotGivenReal;
    double Y = NotGivenReal;
    double Z = NotGivenReal;
    double IV = NotGivenReal;
    double A = NotGivenReal;
    double I = NotGivenReal;
    double J = NotGivenReal;
    double K = NotGivenReal;
    double R = NotGivenReal;
    double P = NotGivenReal;
    double V = NotGivenReal;
    double angle = NotGivenReal;
    long double arcAngle = 0; // degrees, positive clockwise (G2)
    long double arcRadius = 0;
    int32_t Plane = 17;
    bool Contour = true;
    bool Skip = false;
    int32_t CylinderMode = CylinderModeOff;
    int32_t LineNumber = 0; // negative: the block belongs to no line
    int32_t charIndex = 0;  // -1 at the end of the source
    int32_t InputSource = 0;
    std::string Misc_Message;

    TCNC_data() = default;
    TCNC_data(const TCNC_data&) = default;
    TCNC_data(TCNC_data&&) noexcept = default;
    TCNC_data& operator=(TCNC_data&&) noexcept = default;
    // The numbers in one block copy, the message only when either side holds one.
    TCNC_data& operator=(const TCNC_data& Source) {
        if (this == &Source) return *this;
        constexpr std::size_t head = offsetof(TCNC_data, Misc_Message);
        std::memcpy(static_cast<void*>(this), static_cast<const void*>(&Source), head);
        if (!Source.Misc_Message.empty() || !Misc_Message.empty()) Misc_Message = Source.Misc_Message;
        return *this;
    }
    void Assign(const TCNC_data& Source) { *this = Source; }
};
static_assert(std::is_standard_layout_v<TCNC_data> && offsetof(TCNC_data, S) == 0);
// Nothing but padding after the message.
static_assert(sizeof(TCNC_data) - (offsetof(TCNC_data, Misc_Message) + sizeof(std::string)) <
              alignof(TCNC_data));

// ---------------------------------------------------------------------------------------------------
// The stored block of compiled-block files: 120 bytes, little-endian, padding written as zeros.
// A new record is all zeros. ToBytes/FromBytes give the file layout on any host.
#pragma pack(push, 1)
struct TCNC_dataF {
    int32_t S = 0;
    int32_t M = 0;
    int32_t T = 0;
    int32_t G = 0;
    int32_t H = 0;
    uint8_t Padding1[4] = {};
    double F = 0;
    double X = 0;
    double Y = 0;
    double Z = 0;
    double I = 0;
    double J = 0;
    double K = 0;
    double R = 0;
    double A = 0;
    double V = 0;
    double angle = 0;
    bool Contour = false;
    bool Skip = false;
    uint8_t Padding2[6] = {};

    static constexpr std::size_t Size = 120;
    using Bytes = std::array<uint8_t, Size>;

    // The record in file layout; the padding bytes are always zero.
    Bytes ToBytes() const;
    // A record from file layout; a Boolean byte other than 0 reads as true.
    static TCNC_dataF FromBytes(const Bytes& bytes);
};
#pragma pack(pop)
static_assert(sizeof(TCNC_dataF) == 120);
static_assert(offsetof(TCNC_dataF, H) == 16 && offsetof(TCNC_dataF, F) == 24);
static_assert(offsetof(TCNC_dataF, angle) == 104 && offsetof(TCNC_dataF, Contour) == 112);
static_assert(offsetof(TCNC_dataF, Skip) == 113);

// Fills the stored record from a block: S, M, T, G, H, F, X, Y, Z, I, J, K, R, A, V, angle, Contour,
// Skip; for G2 and G3 the arc radius travels in R and the arc angle in A.
void StoreCNCData(const TCNC_data& Block, TCNC_dataF& Record);
// Turns a stored record back into a block: S, M, T, G, H, F, X, Y, Z, I, J, K, R, A, Contour and Skip;
// for G2 and G3 also arcAngle := A and arcRadius := R. Every other field of Block keeps its value.
void RestoreCNCData(const TCNC_dataF& Record, TCNC_data& Block);

// ---------------------------------------------------------------------------------------------------
// The interpreter's modal record: filled by the line parser, changed and passed on by every stage.
class TCNC_Groups {
public:
    static constexpr int GroupCount = 29;
    static constexpr int ValueCount = 40;

    std::array<int32_t, GroupCount> groups{};
    std::array<bool, GroupCount> group_changed{};
    std::array<long double, ValueCount> Values{}; // indexed by TableItems
    std::array<bool, ValueCount> Changed{};
    bool contour = false;
    bool InCycle = false;
    int32_t CylinderMode = CylinderModeOff;
    double CylinderRad = 0;
    std::string Cycle_description;
    std::string Misc_Message;
    int32_t LineNumber = 0;
    int32_t CharIndex = 0;
    int32_t InputSource = 0;
    double vectorLength = 0;
    double Angle = 0;
    long double Chamfer = 0;
    long double CornerR = 0;

    TCNC_Groups() = default;
    TCNC_Groups(const TCNC_Groups&) = default;
    TCNC_Groups(TCNC_Groups&&) noexcept = default;
    TCNC_Groups& operator=(TCNC_Groups&& Source) noexcept { return AssignFrom(std::move(Source)); }
    // Every stage copies whole records once a block: the plain fields go over in two block copies and
    // the texts only when either side holds one (a record rarely does).
    TCNC_Groups& operator=(const TCNC_Groups& Source) { return AssignFrom(Source); }
    void Assign(const TCNC_Groups& Source) { *this = Source; }
    // Everything 0, false or empty.
    void Clear();
    // Every group := Value rounded (halves to even), or 9999999 when Value is 9e9; every value :=
    // Value; flags false; LineNumber and CharIndex -1; the rest as Clear().
    void Clear(long double Value);

private:
    // Copy or move: the plain fields in two block copies, each text only when either side holds one.
    template <typename Record> TCNC_Groups& AssignFrom(Record&& Source);
};

static_assert(std::is_standard_layout_v<TCNC_Groups>);
static_assert(offsetof(TCNC_Groups, groups) == 0);
static_assert(offsetof(TCNC_Groups, Misc_Message) ==
              offsetof(TCNC_Groups, Cycle_description) + sizeof(std::string));
static_assert(offsetof(TCNC_Groups, LineNumber) == offsetof(TCNC_Groups, Misc_Message) + sizeof(std::string));

template <typename Record> TCNC_Groups& TCNC_Groups::AssignFrom(Record&& Source) {
    if (this == &Source) return *this;
    constexpr std::size_t head = offsetof(TCNC_Groups, Cycle_description);
    constexpr std::size_t tail = offsetof(TCNC_Groups, LineNumber);
    std::memcpy(static_cast<void*>(this), static_cast<const void*>(&Source), head);
    if (!Source.Cycle_description.empty() || !Cycle_description.empty())
        Cycle_description = std::forward<Record>(Source).Cycle_description;
    if (!Source.Misc_Message.empty() || !Misc_Message.empty())
        Misc_Message = std::forward<Record>(Source).Misc_Message;
    std::memcpy(reinterpret_cast<char*>(this) + tail, reinterpret_cast<const char*>(&Source) + tail,
                sizeof(TCNC_Groups) - tail);
    return *this;
}

// ---------------------------------------------------------------------------------------------------
// Other records.

// A block in controller counts, for the drivers; 9999999 marks a value not given.
struct TControl_data {
    int32_t S = 0, M = 0, T = 0, G = 0, H = 0, F = 0;
    int32_t X = 0, Y = 0, Z = 0, I = 0, J = 0, K = 0, R = 0, IV = 0;
    double arcAngle = 0;
    int32_t arcRadius = 0;
    int32_t LineNumber = 0;
    bool IVAxisCommanded = false;
};

// A position report.
struct TXYZ_Data {
    double X = 0, Y = 0, Z = 0, IV = 0, F = 0;
    bool contour = false;
    bool valid = false;
    bool eStop = false;
    bool Safe = false;
};

// Billet sizes and relative positions.
struct TXYZ_Position {
    long double X = 0, Y = 0, Z = 0, IV = 0;
};

struct TTransformationData {
    double Xscale = 0, Yscale = 0, Zscale = 0, Iscale = 0, Jscale = 0, Kscale = 0;
    double Xrot = 0, Yrot = 0, Zrot = 0, Arot = 0;
};

// One subprogram call.
struct TSubProgram {
    int32_t CallingProgram = 0; // the input source (buffer) of the calling line
    int32_t CallingLevel = 0;   // the call level the return goes back to
    std::string GotoProgram;
    int32_t loops = 0;
    std::string Id;
};

// Editor syntax colours.
struct TCharData {
    TRangeArray<int32_t, 1, 12> colours;
    TRangeArray<int32_t, 1, 12> backcolours;
    TRangeArray<TFontStyles, 1, 12> Styles;
};

struct TSingleCharData {
    int32_t TokenNumb = 0;
    int32_t Colours = 0;
    int32_t BackColours = 0;
    TFontStyles Styles;
};
using PDataChar = TSingleCharData*;

// State of the cell-controller link.
struct Tdevice_type {
    std::string name;
    std::string dde_name;
    int32_t number = 0;
    TDDEStatus status = Busy;
    TDDEStatus real_stat = Busy;
    bool data_recieved = false;
    std::string commandtxt;
    std::string numbtxt;
    std::string lastcommandtxt;
    std::string sent_data;
    std::string file_name;
    int32_t drive_type = 0;
};

using TJogKeyDefinitions = std::array<uint16_t, TJogKeysCount>; // indexed by TJogKeys
using PTJogKeyDefinitions = TJogKeyDefinitions*;

// ---------------------------------------------------------------------------------------------------
// Shared event types.

// Errors of the machine links and drivers.
using EErrorNotify = std::function<void(void* Sender, int32_t Error_pos, const std::string& error_string,
                                        const std::string& error_message, const std::string& details)>;
using EIdleNotify = std::function<void(void* Sender, bool Idle)>;
using ENeedEditorNotify = std::function<void(void* Sender, int32_t LineNumber)>;
using EStringNotify = std::function<void(void* Sender, const std::string& AString)>;
using EOnTurboEvent = std::function<void(void* Sender, bool TurboOn)>;
using EOnFoundNewComPort = std::function<void(void* Sender, int32_t NewComPort)>;
using NotifyShowMessage = std::function<void(void* Sender, const std::string& Text)>;
using EJogEvent = std::function<void(void* Sender, TJogKeys JogType)>;
using EDoMcode = std::function<void(void* Sender, int32_t Mcode)>;
using NotifyErrorMsg = std::function<void(void* Sender, const std::string& ErrorMsg)>;
using TBilletPosNotify = std::function<void(void* Sender, float X, float Y)>;
using TSelectMachEvent = std::function<void(void* Sender, int32_t& MachIndex, bool SwitchOn)>;
// No sender: the handler answers with the offset it applied.
using EDatumNotify = std::function<void(int32_t Axis, double Offset, bool SetCurrent, double& OffsetResult)>;
using EOffsetDataChanged = std::function<void(void* Sender, int32_t Index)>;
using EBlockSearchEvent = std::function<void(void* Sender, int32_t LineNumber)>;
using EBooleanEvent = std::function<void(void* Sender, bool Bool)>;
using TProcedureCallback = std::function<void()>;

namespace interpreter {
// Errors of the line parser and the pipeline stages: the same name as the machine links' event, without
// the details.
using EErrorNotify = std::function<void(void* Sender, int32_t Error_pos, const std::string& error_string,
                                        const std::string& error_message)>;
} // namespace interpreter

// ---------------------------------------------------------------------------------------------------
// Keyword tables and display texts. Entries are C strings: compare them with a std::string, never
// with another pointer.
inline constexpr std::array<const char*, 2> BoolString = {"0", "1"};

inline constexpr std::array<const char*, TCycleStateCount> CycleStateStrings = {
    "csStopped", "csPaused", "csRunning", "csRewind", "csBlockSearching", "csSingleStepping"};

// Captions of the 3D view by its output mode 0..4.
inline constexpr std::array<const char*, 5> VRCaptions = {"VR - 3D - 2D Simulations", "VR Simulation",
                                                          "3D Simulation", "2D Simulation", "Simulation"};

// Default file extension and open-dialog filter name of each program source.
inline constexpr std::array<const char*, TInputsCount> InputExtent = {
    "", "fnc", "fnc", "xnc", "fnc", "", "", "", "", "fnc", "sim", "fnc", "fnc", "fnc"};
inline constexpr std::array<const char*, TInputsCount> InputExtentName = {"",
                                                                          "Fanuc Miller file",
                                                                          "Fanuc Miller file",
                                                                          "Morvane Compiled CNC file",
                                                                          "Fanuc Miller file",
                                                                          "",
                                                                          "",
                                                                          "",
                                                                          "",
                                                                          "Fanuc Miller file",
                                                                          "EdgeCAM SIM file",
                                                                          "Fanuc Miller file",
                                                                          "Fanuc Miller file",
                                                                          "Fanuc Miller file"};

inline constexpr std::array<const char*, directivetypesCount> directivenames = {
    "BILLET", "EDGEMOVE", "TOOLDEF", "CLEAR", "STEP", "NOSTEP", "SHOW", "NOSHOW", "SUBPROGRAM", "ERROR"};

// "~~~~" entries are placeholders that no token matches.
inline constexpr std::array<const char*, 3> MacroCommands = {"GOTO", "#", "IF"};
inline constexpr std::array<const char*, 4> MathOpStrings = {"+", "-", "*", "/"};
inline constexpr std::array<const char*, 8> MathModifiers = {"SIN",  "COS", "TAN",   "ATAN",
                                                             "SQRT", "ABS", "ROUND", "~~~~"};
inline constexpr std::array<const char*, 7> ConditionStrings = {"EQ", "NE", "GT", "GE", "LT", "LE", "~~~~"};
inline constexpr std::array<const char*, 4> commandnames = {"IN", "OUT", "WAIT", "ERROR"};

inline constexpr std::array<const char*, TCutterTypesCount> ToolNames = {
    "Slot Mill", "End Mill",  "Ball Nose", "Slab Mill", "Drill",    "Centre Drill",
    "VCutter",   "Dove Tail", "T Slot",    "Engraving", "UnDefined"};

// Tool data columns 1..7.
inline constexpr TRangeArray<const char*, 1, 7> ListNames = {{"Diameter", "length", "Tool Length offset",
                                                              "Flute length", "Flute Count",
                                                              "Maximum Tool Life", "Current Tool Life"}};

// ---------------------------------------------------------------------------------------------------
// A short text of a move for display: "G<n> " unless G is 9999999, then "X<v> ", "Y<v> ", "Z<v> ",
// "F<v> " for each value that is not 9e9, formatted "0.000"; inch (Metric false) divides by 25.4.
std::string ConvertToString(int32_t G, bool Metric, double X, double Y, double Z, double F);
