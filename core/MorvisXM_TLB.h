// The type library of the MorvisXM 3D view control: identities, enumerations and dispatch
// identifiers, shared by the control and the programs that host it.
#pragma once

#include "platform/com/Variant.h"

#include <cstdint>
#include <string_view>

namespace MorvisXM_TLB {

// Identities are kept as text in the braced registry form. COM clients find the control and its
// interfaces by these values, so changing one cuts off programs built against it.
constexpr std::string_view LIBID_MorvisXM = "{9FBA18DC-B36C-4E0E-86B5-19BCF868D6B4}";
constexpr std::string_view IID_IMorvisFormXM = "{78235A4F-64F0-4B97-8EDF-968521BD0573}";
// The event interface runs the other way: the host implements it and the control calls it through
// IDispatch::Invoke with an event's identifier.
constexpr std::string_view DIID_IMorvisFormXMEvents = "{FEB8D487-8F75-4EAC-BEA8-405FEE1CC2AC}";
constexpr std::string_view CLASS_MorvisFormXM = "{A0E6DCB8-6EB5-4A10-8A96-0839D985860D}";
constexpr std::string_view ProgID_MorvisFormXM = "MorvisXM.MorvisFormXM";
// Major and minor make library version 1.0; together with LIBID and the locale they are what a
// registered type library is looked up by.
constexpr int MorvisXMMajorVersion = 1;
constexpr int MorvisXMMinorVersion = 0;
// 0x409 is the Windows locale identifier of US English.
constexpr uint32_t MorvisXMLcid = 0x409;

// Enumerations and the alias TxFileName, with their identities.
constexpr std::string_view GUID_TxActiveFormBorderStyle = "{D530E5BA-6BCF-427F-AFF1-3352C0D5679D}";
// Such a value names an enumeration type as a whole, not its members, whose numbers come from the
// enum declarations further down. TxFileName has an identity but no enum, being an alias.
constexpr std::string_view GUID_TxPrintScale = "{9CBC51A6-6F09-40FD-B88D-B862CDF74188}";
constexpr std::string_view GUID_TxCutterType = "{BA43CC6C-8BFB-49F2-8464-D36B75FECCF3}";
constexpr std::string_view GUID_TxUnits = "{93AEF0D1-D854-464C-A0B4-C9DDD71845E3}";
constexpr std::string_view GUID_TxCycleState = "{49916964-8C42-4595-A384-C8D63A227DDC}";
constexpr std::string_view GUID_TxClickBtn = "{CF9C1293-385E-48D8-B948-0A3D086A5796}";
constexpr std::string_view GUID_TxModeType = "{135A1291-F9F2-46DD-9029-00AD74680F72}";
constexpr std::string_view GUID_TxAutoDatumPos = "{12875C59-2A4B-46BE-90BF-C2D6AEACA755}";
constexpr std::string_view GUID_TxFileName = "{46F23A1D-9456-4377-BC18-4E73C5E4066A}";
constexpr std::string_view GUID_TxWorkHolder = "{F0DCCEC4-A91D-4617-A69A-0D5D8AE77550}";
constexpr std::string_view GUID_TxMachMode = "{442D6193-E607-4E2A-A939-C11F0346BC2E}";
constexpr std::string_view GUID_TxOverVis = "{4710F0A8-FE76-44AF-8D01-6D614676AA8A}";

// Members count up from 0 in the order written: afbNone is 0 and afbRaised is 3. Callers across
// the COM boundary hold the numbers, not the names, so new members belong at the end. The int32_t
// base fixes the size at 4 bytes, the width of the interface's int32_t parameters.
enum TxActiveFormBorderStyle : int32_t { afbNone, afbSingle, afbSunken, afbRaised };
enum TxPrintScale : int32_t { poNone, poProportional, poPrintToFit };
enum TxCutterType : int32_t { ctxSlot, ctxEnd, ctxBall, ctxSlab, ctxDrill, ctxEngrave, ctxUnknown };
enum TxUnits : int32_t { uMetric, uInch };
enum TxCycleState : int32_t { csxStopped, csxPaused, csxRunning, csxRewind };
// The values are ordinals from 0 to 10, not bits, so they cannot be or-ed into a set: cb3D | cb2D
// is 1 | 2 = 3, which is cbToolPath.
enum TxClickBtn : int32_t {
    cbVR,
    cb3D,
    cb2D,
    cbToolPath,
    cbSworph,
    cbDatum,
    cbSound,
    cbOverride,
    cbLight,
    cbTurbo,
    cbBilletVisible
};
// mt3D2D is a member of its own with value 4, not a combination of mt3D (2) and mt2D (3), so it
// has to be tested for separately.
enum TxModeType : int32_t { mtAll, mtVR, mt3D, mt2D, mt3D2D, mtFanucAll, mtFanuc3D2D };
// Five Upper members, 0 to 4, are followed by five Lower ones in the same order, 5 to 9, so an
// upper value plus 5 is its lower counterpart: adUpperBR (2) becomes adLowerBR (7).
enum TxAutoDatumPos : int32_t {
    adUpperTL,
    adUpperTR,
    adUpperBR,
    adUpperBL,
    adUpperC,
    adLowerTL,
    adLowerTR,
    adLowerBR,
    adLowerBL,
    adLowerC
};
enum TxWorkHolder : int32_t { whTape, whBottomLeft, whBottomRight, whTopRight, whTopLeft };
// Values run from mmHome at 0 to mmHWZ at 10; a member inserted in the middle would renumber those
// after it, such as mmHWX at 8.
enum TxMachMode : int32_t {
    mmHome,
    mmJog,
    mmAuto,
    mmMDI,
    mmEdit,
    mmCanJog,
    mmCannotJog,
    mmIncJog,
    mmHWX,
    mmHWY,
    mmHWZ
};
// osxFeed is 1 and osxSpeed is 2, so osxBoth at 3 equals the two or-ed together; reordering the
// members would lose this.
enum TxOverVis : int32_t { osxNone, osxFeed, osxSpeed, osxBoth };

// Dispatch identifiers of IMorvisFormXM.
enum : int32_t {
    // Late-bound callers pass these numbers to Invoke; a property's get and put share one number
    // and are told apart by the call flags. The numbers do not follow the order of this list, so
    // check the whole list for a free one before adding a member.
    DISPID_Visible = 1,
    DISPID_AutoScroll = 2,
    DISPID_AutoSize = 3,
    DISPID_AxBorderStyle = 4,
    // Negative numbers are the standard OLE ones, here for caption, background colour, font and,
    // further down, the enabled state; a host can recognise these properties without knowing this
    // library.
    DISPID_Caption = -518,
    DISPID_Color = -501,
    DISPID_Font = -512,
    DISPID_KeyPreview = 5,
    DISPID_PixelsPerInch = 6,
    DISPID_PrintScale = 7,
    DISPID_Scaled = 8,
    DISPID_Active = 9,
    DISPID_DropTarget = 10,
    DISPID_HelpFile = 11,
    DISPID_DoubleBuffered = 12,
    DISPID_VisibleDockClientCount = 13,
    DISPID_Enabled = -514,
    DISPID_Cursor = 14,
    DISPID_MFO = 17,
    DISPID_MSO = 18,
    DISPID_Units = 25,
    DISPID_IniFile = 26,
    DISPID_MachineDLL = 15,
    DISPID_GuardOpen = 20,
    DISPID_CycleState = 24,
    DISPID_Turbo = 27,
    DISPID_CurrentLineNumber = 28,
    DISPID_Feed = 29,
    DISPID_Speed = 30,
    DISPID_Mode = 61,
    DISPID_AutoDatum = 54,
    DISPID_OptionBtns = 55,
    DISPID_DoSpindle = 23,
    DISPID_GetVersionInfo = 16,
    DISPID_SetTool = 31,
    DISPID_GetPos = 32,
    DISPID_Stop = 33,
    DISPID_ShowDatum = 34,
    DISPID_LinearJog = 21,
    DISPID_MoveRel = 36,
    DISPID_Linear = 37,
    DISPID_Rapid = 38,
    DISPID_Arc = 22,
    DISPID_HomeAxis = 39,
    DISPID_GetLastXYZ = 42,
    DISPID_GetHomePos = 43,
    DISPID_ResetBillet = 44,
    DISPID_Safe = 19,
    DISPID_ToolDataChanged = 40,
    DISPID_GetAxisTypes = 45,
    DISPID_MDefBilletPos = 41,
    DISPID_MBilletMaterial = 46,
    DISPID_MSaveBillet = 47,
    DISPID_MBaseType = 48,
    DISPID_MNavSettings = 50,
    DISPID_MGraphicInfo = 51,
    DISPID_MSelectBtn = 52,
    DISPID_UpdateGM = 56,
    DISPID_SaveBitmap = 57,
    DISPID_HighLite = 58,
    DISPID_MPosAutoDatum = 53,
    DISPID_AutoDatumPos = 63,
    DISPID_MachMode = 59,
    DISPID_MSetCameraPos = 60,
    DISPID_GetCameraPosHint = 62,
    DISPID_MTurboOptions = 64,
    DISPID_SetBilletSizePos = 35,
    DISPID_WorkHolder = 65,
    DISPID_OverrideVisible = 49,
    DISPID_ProdCadencer = 66,
    DISPID_SetHandles = 68,
};

// Dispatch identifiers of IMorvisFormXMEvents.
enum : int32_t {
    // Numbering starts again at 1, as an identifier has meaning within its own interface: 1 is
    // OnActivate here and Visible in IMorvisFormXM.
    DISPID_OnActivate = 1,
    DISPID_OnClick = 2,
    DISPID_OnCreate = 3,
    DISPID_OnNeedEditor = 4,
    DISPID_OnDblClick = 5,
    DISPID_OnDestroy = 6,
    DISPID_OnDeactivate = 7,
    DISPID_OnEndNavigate = 8,
    DISPID_OnMaterialPos = 9,
    DISPID_OnTranslate = 10,
    DISPID_OnKeyPress = 11,
    DISPID_OnNeedTool = 12,
    DISPID_OnOffsets = 13,
    DISPID_OnCurrentTool = 14,
    DISPID_OnBilletPosChange = 15,
    DISPID_OnPaint = 16,
    DISPID_OnPosChange = 17,
    DISPID_OnButtonChange = 18,
    DISPID_OnForceStop = 19,
};

// The dual interface: IUnknown's 3 and IDispatch's 4 entries, then the members in this order, each
// property's get before its put (Font: get, put, putref); a retval is the last pointer.
class IMorvisFormXM : public com::IDispatch {
public:
    // Counting from 0, the inherited entries take slots 0 to 6, so this is slot 7 and put_Visible
    // slot 8. Early-bound clients call by slot, so moving, inserting or removing a member
    // redirects their calls to the members after it. VARIANT_BOOL is COM's 16-bit boolean with -1
    // for true, so compare it with 0 and not with 1.
    virtual com::HRESULT get_Visible(com::VARIANT_BOOL* Value) = 0;
    virtual com::HRESULT put_Visible(com::VARIANT_BOOL Value) = 0;
    virtual com::HRESULT get_AutoScroll(com::VARIANT_BOOL* Value) = 0;
    virtual com::HRESULT put_AutoScroll(com::VARIANT_BOOL Value) = 0;
    virtual com::HRESULT get_AutoSize(com::VARIANT_BOOL* Value) = 0;
    virtual com::HRESULT put_AutoSize(com::VARIANT_BOOL Value) = 0;
    virtual com::HRESULT get_AxBorderStyle(int32_t* Value) = 0;
    virtual com::HRESULT put_AxBorderStyle(int32_t Value) = 0;
    // By COM convention the caller owns the returned BSTR and frees it, while a BSTR passed to
    // put_Caption stays the caller's.
    virtual com::HRESULT get_Caption(com::BSTR* Value) = 0;
    virtual com::HRESULT put_Caption(com::BSTR Value) = 0;
    virtual com::HRESULT get_Color(int32_t* Value) = 0;
    virtual com::HRESULT put_Color(int32_t Value) = 0;
    virtual com::HRESULT get_Font(com::IDispatch** Value) = 0;
    virtual com::HRESULT put_Font(com::IDispatch* Value) = 0;
    // In COM terms put assigns a value and putref an object reference. This third entry for one
    // property shifts the later slots by one, so get_KeyPreview is slot 22.
    virtual com::HRESULT putref_Font(com::IDispatch* Value) = 0;
    virtual com::HRESULT get_KeyPreview(com::VARIANT_BOOL* Value) = 0;
    virtual com::HRESULT put_KeyPreview(com::VARIANT_BOOL Value) = 0;
    virtual com::HRESULT get_PixelsPerInch(int32_t* Value) = 0;
    virtual com::HRESULT put_PixelsPerInch(int32_t Value) = 0;
    virtual com::HRESULT get_PrintScale(int32_t* Value) = 0;
    virtual com::HRESULT put_PrintScale(int32_t Value) = 0;
    virtual com::HRESULT get_Scaled(com::VARIANT_BOOL* Value) = 0;
    virtual com::HRESULT put_Scaled(com::VARIANT_BOOL Value) = 0;
    virtual com::HRESULT get_Active(com::VARIANT_BOOL* Value) = 0;
    virtual com::HRESULT get_DropTarget(com::VARIANT_BOOL* Value) = 0;
    virtual com::HRESULT put_DropTarget(com::VARIANT_BOOL Value) = 0;
    virtual com::HRESULT get_HelpFile(com::BSTR* Value) = 0;
    virtual com::HRESULT put_HelpFile(com::BSTR Value) = 0;
    virtual com::HRESULT get_DoubleBuffered(com::VARIANT_BOOL* Value) = 0;
    virtual com::HRESULT put_DoubleBuffered(com::VARIANT_BOOL Value) = 0;
    virtual com::HRESULT get_VisibleDockClientCount(int32_t* Value) = 0;
    virtual com::HRESULT get_Enabled(com::VARIANT_BOOL* Value) = 0;
    virtual com::HRESULT put_Enabled(com::VARIANT_BOOL Value) = 0;
    // Cursor is 16 bits wide, unlike the int32_t of the other integer properties, so the receiving
    // variable must have that size.
    virtual com::HRESULT get_Cursor(int16_t* Value) = 0;
    virtual com::HRESULT put_Cursor(int16_t Value) = 0;
    virtual com::HRESULT get_MFO(double* Value) = 0;
    virtual com::HRESULT put_MFO(double Value) = 0;
    virtual com::HRESULT get_MSO(double* Value) = 0;
    virtual com::HRESULT put_MSO(double Value) = 0;
    virtual com::HRESULT get_Units(int32_t* Value) = 0;
    virtual com::HRESULT put_Units(int32_t Value) = 0;
    virtual com::HRESULT get_IniFile(com::BSTR* Value) = 0;
    virtual com::HRESULT put_IniFile(com::BSTR Value) = 0;
    virtual com::HRESULT get_MachineDLL(com::BSTR* Value) = 0;
    virtual com::HRESULT put_MachineDLL(com::BSTR Value) = 0;
    virtual com::HRESULT get_GuardOpen(com::VARIANT_BOOL* Value) = 0;
    virtual com::HRESULT put_GuardOpen(com::VARIANT_BOOL Value) = 0;
    virtual com::HRESULT get_CycleState(int32_t* Value) = 0;
    virtual com::HRESULT put_CycleState(int32_t Value) = 0;
    virtual com::HRESULT get_Turbo(com::VARIANT_BOOL* Value) = 0;
    virtual com::HRESULT put_Turbo(com::VARIANT_BOOL Value) = 0;
    virtual com::HRESULT get_CurrentLineNumber(int32_t* Value) = 0;
    virtual com::HRESULT put_CurrentLineNumber(int32_t Value) = 0;
    virtual com::HRESULT get_Feed(double* Value) = 0;
    virtual com::HRESULT put_Feed(double Value) = 0;
    virtual com::HRESULT get_Speed(double* Value) = 0;
    virtual com::HRESULT put_Speed(double Value) = 0;
    virtual com::HRESULT get_Mode(int32_t* Value) = 0;
    virtual com::HRESULT put_Mode(int32_t Value) = 0;
    virtual com::HRESULT get_AutoDatum(com::VARIANT_BOOL* Value) = 0;
    virtual com::HRESULT put_AutoDatum(com::VARIANT_BOOL Value) = 0;
    virtual com::HRESULT get_OptionBtns(com::VARIANT_BOOL* Value) = 0;
    virtual com::HRESULT put_OptionBtns(com::VARIANT_BOOL Value) = 0;
    virtual com::HRESULT DoSpindle(int32_t A1) = 0;
    virtual com::HRESULT GetVersionInfo(com::BSTR* A1) = 0;
    virtual com::HRESULT SetTool(int32_t A1) = 0;
    // Three numbers come back through A1 to A3, and the boolean A4 is the retval, which a wrapped
    // call sees as the function result.
    virtual com::HRESULT GetPos(double* A1, double* A2, double* A3, com::VARIANT_BOOL* A4) = 0;
    virtual com::HRESULT Stop() = 0;
    virtual com::HRESULT ShowDatum() = 0;
    virtual com::HRESULT LinearJog(int32_t A1, double A2) = 0;
    virtual com::HRESULT MoveRel(int32_t A1, double A2) = 0;
    virtual com::HRESULT Linear(double A1, double A2, double A3) = 0;
    virtual com::HRESULT Rapid(double A1, double A2, double A3) = 0;
    virtual com::HRESULT Arc(double A1, double A2, double A3, double A4, double A5, double A6, double A7,
                             double A8, int32_t A9) = 0;
    virtual com::HRESULT HomeAxis(int32_t A1) = 0;
    virtual com::HRESULT GetLastXYZ(double* A1, double* A2, double* A3) = 0;
    virtual com::HRESULT GetHomePos(double* A1, double* A2, double* A3) = 0;
    virtual com::HRESULT ResetBillet() = 0;
    virtual com::HRESULT Safe(com::VARIANT_BOOL* A1) = 0;
    virtual com::HRESULT ToolDataChanged(int32_t A1) = 0;
    virtual com::HRESULT GetAxisTypes(com::VARIANT_BOOL* A1, com::VARIANT_BOOL* A2,
                                      com::VARIANT_BOOL* A3) = 0;
    virtual com::HRESULT MDefBilletPos() = 0;
    virtual com::HRESULT MBilletMaterial() = 0;
    virtual com::HRESULT MSaveBillet() = 0;
    virtual com::HRESULT MBaseType() = 0;
    virtual com::HRESULT MNavSettings() = 0;
    virtual com::HRESULT MGraphicInfo() = 0;
    virtual com::HRESULT MSelectBtn(int32_t A1) = 0;
    virtual com::HRESULT UpdateGM(int32_t A1, int32_t A2) = 0;
    virtual com::HRESULT SaveBitmap(com::BSTR A1) = 0;
    virtual com::HRESULT HighLite(int32_t A1) = 0;
    virtual com::HRESULT MPosAutoDatum() = 0;
    virtual com::HRESULT AutoDatumPos(double* A1, double* A2, double* A3) = 0;
    virtual com::HRESULT get_MachMode(int32_t* Value) = 0;
    virtual com::HRESULT put_MachMode(int32_t Value) = 0;
    virtual com::HRESULT MSetCameraPos(int32_t A1, int32_t A2, int32_t A3, com::VARIANT_BOOL A4) = 0;
    virtual com::HRESULT GetCameraPosHint(int32_t A1, com::BSTR* A2) = 0;
    virtual com::HRESULT MTurboOptions() = 0;
    virtual com::HRESULT SetBilletSizePos(double A1, double A2, double A3, double A4, double A5) = 0;
    virtual com::HRESULT get_WorkHolder(int32_t* Value) = 0;
    virtual com::HRESULT put_WorkHolder(int32_t Value) = 0;
    virtual com::HRESULT get_OverrideVisible(int32_t* Value) = 0;
    virtual com::HRESULT put_OverrideVisible(int32_t Value) = 0;
    virtual com::HRESULT ProdCadencer() = 0;
    // This is the last slot, 111. New members go after it, so that the slots before it keep their
    // numbers.
    virtual com::HRESULT SetHandles(int32_t A1, int32_t A2) = 0;

protected:
    // Protected and not virtual: a holder of the interface cannot delete it and has to call
    // Release, and no destructor entry gets into the function table, where the COM layout has no
    // place for one.
    ~IMorvisFormXM() = default;
};

} // namespace MorvisXM_TLB
