// The members of IMorvisFormXM in the order of its function table, with their dispatch identifiers.
#include "activex/MorvisXMMembers.h"

#include "core/MorvisXM_TLB.h"

namespace activex {

namespace {

using namespace com;
using namespace MorvisXM_TLB;

// Builds the table that describes the members of IMorvisFormXM for calls by name or dispatch
// identifier. In, Ref and Ret describe single parameters, Prop and the method lambda turn them
// into entries, and Build appends those entries one after another. The order of the appends is the
// order of the interface's function table, so a new or moved line shifts the entries after it.
// MorvisFormXMTable wraps the finished list and hands out one shared table.
constexpr TParam In(VARTYPE t) {
    return {t, pdIn};
}
// VT_BYREF is a flag on top of the base type: VT_R8 (5) becomes 0x4005. The cast is needed because
// | yields an int, which a braced return does not narrow to VARTYPE.
constexpr TParam Ref(VARTYPE t) {
    return {static_cast<VARTYPE>(t | VT_BYREF), pdInOut};
}
// The type stays plain, without VT_BYREF: pdRetval alone marks the parameter as the call's result.
constexpr TParam Ret(VARTYPE t) {
    return {t, pdRetval};
}

// A property: its get entry, then its put entry.
void Prop(std::vector<TMember>& m, std::string_view name, DISPID id, VARTYPE type, bool put = true,
          bool hidden = false) {
    // A get has no input; the property's value is its single, returned parameter.
    m.push_back({name, id, mkGet, {Ret(type)}, hidden});
    // The put shares name and identifier with the get, so the kind is what tells them apart. With
    // put false the property is read-only and takes one entry instead of two.
    if (put) m.push_back({name, id, mkPut, {In(type)}, hidden});
}

std::vector<TMember> Build() {
    std::vector<TMember> m;
    // The hidden flag comes after put in Prop's parameters, so a hidden property has to spell out
    // put as well.
    Prop(m, "Visible", DISPID_Visible, VT_BOOL, true, true);
    Prop(m, "AutoScroll", DISPID_AutoScroll, VT_BOOL);
    Prop(m, "AutoSize", DISPID_AutoSize, VT_BOOL);
    Prop(m, "AxBorderStyle", DISPID_AxBorderStyle, VT_I4);
    Prop(m, "Caption", DISPID_Caption, VT_BSTR);
    Prop(m, "Color", DISPID_Color, VT_I4);
    Prop(m, "Font", DISPID_Font, VT_DISPATCH);
    // Font takes three entries under one identifier: get, put by value and put by reference, the
    // last for a host that assigns the font object itself.
    m.push_back({"Font", DISPID_Font, mkPutRef, {In(VT_DISPATCH)}});
    Prop(m, "KeyPreview", DISPID_KeyPreview, VT_BOOL);
    Prop(m, "PixelsPerInch", DISPID_PixelsPerInch, VT_I4);
    Prop(m, "PrintScale", DISPID_PrintScale, VT_I4);
    Prop(m, "Scaled", DISPID_Scaled, VT_BOOL);
    // Read-only, so the next property follows after one entry.
    Prop(m, "Active", DISPID_Active, VT_BOOL, false, true);
    Prop(m, "DropTarget", DISPID_DropTarget, VT_BOOL, true, true);
    Prop(m, "HelpFile", DISPID_HelpFile, VT_BSTR, true, true);
    Prop(m, "DoubleBuffered", DISPID_DoubleBuffered, VT_BOOL, true, true);
    Prop(m, "VisibleDockClientCount", DISPID_VisibleDockClientCount, VT_I4, false, true);
    Prop(m, "Enabled", DISPID_Enabled, VT_BOOL, true, true);
    // A 16-bit integer, unlike the VT_I4 of the other integer properties here.
    Prop(m, "Cursor", DISPID_Cursor, VT_I2);
    Prop(m, "MFO", DISPID_MFO, VT_R8);
    Prop(m, "MSO", DISPID_MSO, VT_R8);
    Prop(m, "Units", DISPID_Units, VT_I4);
    Prop(m, "IniFile", DISPID_IniFile, VT_BSTR);
    // Marks both entries of IniFile, found by counting back from the end: with 43 entries so far,
    // the put is at 42 and the get at 41. This must stay directly after IniFile's Prop line, or
    // the mark lands on another member.
    m[m.size() - 1].RequestEdit = m[m.size() - 2].RequestEdit = true;
    Prop(m, "MachineDLL", DISPID_MachineDLL, VT_BSTR);
    Prop(m, "GuardOpen", DISPID_GuardOpen, VT_BOOL);
    Prop(m, "CycleState", DISPID_CycleState, VT_I4);
    Prop(m, "Turbo", DISPID_Turbo, VT_BOOL);
    Prop(m, "CurrentLineNumber", DISPID_CurrentLineNumber, VT_I4);
    Prop(m, "Feed", DISPID_Feed, VT_R8);
    Prop(m, "Speed", DISPID_Speed, VT_R8);
    Prop(m, "Mode", DISPID_Mode, VT_I4);
    Prop(m, "AutoDatum", DISPID_AutoDatum, VT_BOOL);
    Prop(m, "OptionBtns", DISPID_OptionBtns, VT_BOOL);
    // Appends one entry to m, which it holds by reference; the hidden and RequestEdit marks keep
    // their defaults.
    const auto method = [&m](std::string_view name, DISPID id, std::vector<TParam> params) {
        m.push_back({name, id, mkMethod, std::move(params)});
    };
    method("DoSpindle", DISPID_DoSpindle, {In(VT_I4)});
    method("GetVersionInfo", DISPID_GetVersionInfo, {Ref(VT_BSTR)});
    method("SetTool", DISPID_SetTool, {In(VT_I4)});
    // A caller passes three variables to be filled; the VT_BOOL is the result, not a fourth
    // argument.
    method("GetPos", DISPID_GetPos, {Ref(VT_R8), Ref(VT_R8), Ref(VT_R8), Ret(VT_BOOL)});
    method("Stop", DISPID_Stop, {});
    method("ShowDatum", DISPID_ShowDatum, {});
    method("LinearJog", DISPID_LinearJog, {In(VT_I4), In(VT_R8)});
    method("MoveRel", DISPID_MoveRel, {In(VT_I4), In(VT_R8)});
    method("Linear", DISPID_Linear, {In(VT_R8), In(VT_R8), In(VT_R8)});
    method("Rapid", DISPID_Rapid, {In(VT_R8), In(VT_R8), In(VT_R8)});
    method(
        "Arc", DISPID_Arc,
        {In(VT_R8), In(VT_R8), In(VT_R8), In(VT_R8), In(VT_R8), In(VT_R8), In(VT_R8), In(VT_R8), In(VT_I4)});
    method("HomeAxis", DISPID_HomeAxis, {In(VT_I4)});
    method("GetLastXYZ", DISPID_GetLastXYZ, {Ref(VT_R8), Ref(VT_R8), Ref(VT_R8)});
    method("GetHomePos", DISPID_GetHomePos, {Ref(VT_R8), Ref(VT_R8), Ref(VT_R8)});
    method("ResetBillet", DISPID_ResetBillet, {});
    method("Safe", DISPID_Safe, {Ret(VT_BOOL)});
    method("ToolDataChanged", DISPID_ToolDataChanged, {In(VT_I4)});
    method("GetAxisTypes", DISPID_GetAxisTypes, {Ref(VT_BOOL), Ref(VT_BOOL), Ref(VT_BOOL)});
    method("MDefBilletPos", DISPID_MDefBilletPos, {});
    method("MBilletMaterial", DISPID_MBilletMaterial, {});
    method("MSaveBillet", DISPID_MSaveBillet, {});
    method("MBaseType", DISPID_MBaseType, {});
    method("MNavSettings", DISPID_MNavSettings, {});
    method("MGraphicInfo", DISPID_MGraphicInfo, {});
    method("MSelectBtn", DISPID_MSelectBtn, {In(VT_I4)});
    method("UpdateGM", DISPID_UpdateGM, {In(VT_I4), In(VT_I4)});
    method("SaveBitmap", DISPID_SaveBitmap, {In(VT_BSTR)});
    method("HighLite", DISPID_HighLite, {In(VT_I4)});
    method("MPosAutoDatum", DISPID_MPosAutoDatum, {});
    method("AutoDatumPos", DISPID_AutoDatumPos, {Ref(VT_R8), Ref(VT_R8), Ref(VT_R8)});
    // This property stands among the methods because that is its place in the function table;
    // grouping it with the properties above would move the entries in between.
    Prop(m, "MachMode", DISPID_MachMode, VT_I4);
    method("MSetCameraPos", DISPID_MSetCameraPos, {In(VT_I4), In(VT_I4), In(VT_I4), In(VT_BOOL)});
    method("GetCameraPosHint", DISPID_GetCameraPosHint, {In(VT_I4), Ret(VT_BSTR)});
    method("MTurboOptions", DISPID_MTurboOptions, {});
    method("SetBilletSizePos", DISPID_SetBilletSizePos,
           {In(VT_R8), In(VT_R8), In(VT_R8), In(VT_R8), In(VT_R8)});
    Prop(m, "WorkHolder", DISPID_WorkHolder, VT_I4);
    Prop(m, "OverrideVisible", DISPID_OverrideVisible, VT_I4);
    method("ProdCadencer", DISPID_ProdCadencer, {});
    method("SetHandles", DISPID_SetHandles, {In(VT_I4), In(VT_I4)});
    return m;
}

} // namespace

// The local static is built on the first call and kept, so callers may hold the reference; C++
// makes that first build happen once even with several threads.
const TDispatchTable& MorvisFormXMTable() {
    static const TDispatchTable table(Build());
    return table;
}

} // namespace activex
