/*
 * Keeps tool and work-offset records in owned lists, reports changed values and positions, and
 * supplies the INI handling those lists share. Most record setters end in Changed(), which asks
 * the owning list for the record's position and calls the handler that Append copied into the
 * record. Moves of the current position go through MoveCurrent, after which the list fires its own
 * event. Positions count from 1, and 0 means the list does not hold the item. WriteListSection
 * makes no permission check itself, so MaySaveListTo has to be asked before it.
 */
#include "core/OffsetData.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/FileUtils.h"
#include "core/NetUtils.h"
#include "platform/app/Dialogs.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Strings.h"
#include "platform/win/WinPaths.h"

// ---- TBasicOffset ---------------------------------------------------------------------------------

void TBasicOffset::Changed() {
    // The position is looked up at each event rather than stored, so it stays right after earlier
    // records are removed.
    if (OnChange) OnChange(this, FOwnerList ? FOwnerList->IndexOf(this) : 0);
}

// ---- TToolData ------------------------------------------------------------------------------------

void TToolData::Clear() {
    // Both fields are written directly because SetZOffset would reach only the one VROffsets
    // selects. The six setters below each fire OnChange when a handler is set.
    ZOffsetReal = 0;
    ZOffsetVR = 0;
    SetLength(0);
    SetDiameter(0);
    SetFluteLength(0);
    SetAngle(30);
    SetToolType(ctUnknown);
    SetDescription("");
}

TCutterTypes TToolData::ToolType() const {
    if (FToolType < ctSlotMill || FToolType > ctUnknown) return ctUnknown;
    return static_cast<TCutterTypes>(FToolType);
}

void TToolData::SetToolType(TCutterTypes Value) {
    const int32_t v = static_cast<int32_t>(Value);
    // The enumeration is treated as a range ending at ctUnknown, so any number cast from outside
    // it is stored as ctUnknown.
    FToolType = (v < ctSlotMill || v > ctUnknown) ? ctUnknown : v;
    Changed();
}

void TToolData::SetLength(double Value) {
    FLength = Value;
    Changed();
}

void TToolData::SetDiameter(double Value) {
    FDiameter = Value;
    Changed();
}

void TToolData::SetFluteLength(double Value) {
    FFluteLength = Value;
    Changed();
}

void TToolData::SetDescription(const std::string& Value) {
    FDescription = Value;
    Changed();
}

void TToolData::SetAngle(double Value) {
    FToolAngle = Value;
    Changed();
}

void TToolData::SetZOffset(double Value) {
    (VROffsets ? ZOffsetVR : ZOffsetReal) = Value;
    Changed();
}

// VROffsets, the owner and the handlers stay with the destination. A handler called by the first
// setter already sees the new Z offsets and length, but still the old diameter.
void TToolData::CopyFrom(const TToolData* Source) {
    if (Source == nullptr) return;
    ZOffsetReal = Source->ZOffsetReal;
    ZOffsetVR = Source->ZOffsetVR;
    SetLength(Source->FLength);
    SetDiameter(Source->FDiameter);
    SetFluteLength(Source->FFluteLength);
    SetToolType(Source->ToolType());
    SetDescription(Source->FDescription);
    SetAngle(Source->FToolAngle);
}

void TToolData::SwapFrom(TToolData* Source) {
    if (Source == nullptr || Source == this) return;
    TToolData old; // unowned, so copying into it fires nothing
    // Between the next two copies both tools hold Source's values, which a handler can observe.
    // Each tool keeps its own VROffsets flag.
    old.CopyFrom(this);
    CopyFrom(Source);
    Source->CopyFrom(&old);
}

// ---- TWorkOffsetData ------------------------------------------------------------------------------

void TWorkOffsetData::Clear() {
    // Plain assignments, so unlike the tool's Clear this fires no event.
    XReal = YReal = ZReal = 0;
    XVR = YVR = ZVR = 0;
    Description.clear();
}

void TWorkOffsetData::SetOffsetX(double Value) {
    (VROffsets ? XVR : XReal) = Value;
    Changed();
}

void TWorkOffsetData::SetOffsetY(double Value) {
    (VROffsets ? YVR : YReal) = Value;
    Changed();
}

void TWorkOffsetData::SetOffsetZ(double Value) {
    (VROffsets ? ZVR : ZReal) = Value;
    Changed();
}

void TWorkOffsetData::CopyFrom(const TWorkOffsetData* Source) {
    if (Source == nullptr) return;
    XReal = Source->XReal;
    YReal = Source->YReal;
    ZReal = Source->ZReal;
    XVR = Source->XVR;
    YVR = Source->YVR;
    ZVR = Source->ZVR;
    Description = Source->Description;
}

void TWorkOffsetData::SwapFrom(TWorkOffsetData* Source) {
    if (Source == nullptr || Source == this) return;
    std::swap(XReal, Source->XReal);
    std::swap(YReal, Source->YReal);
    std::swap(ZReal, Source->ZReal);
    std::swap(XVR, Source->XVR);
    std::swap(YVR, Source->YVR);
    std::swap(ZVR, Source->ZVR);
    // The flag travels with the values, so each record's OffsetX() afterwards returns exactly what
    // the other's returned before.
    std::swap(VROffsets, Source->VROffsets);
    std::swap(Description, Source->Description);
}

// ---- TPositionList --------------------------------------------------------------------------------

template <class Item> void TPositionList<Item>::SetCount(int32_t N) {
    // A negative N enters neither loop and changes nothing.
    if (N == Count() || !AllowCountChange) return;
    while (Count() < N) {
        const int32_t before = Count();
        AddItem();
        // AddItem may do nothing, as TMorvaneList's does; without this test the loop would never
        // end.
        if (Count() == before) return; // a list that cannot grow
    }
    while (Count() > N && N >= 0) {
        const int32_t before = Count();
        DestroyItem(Count());
        if (Count() == before) return; // a list that keeps its last records
    }
}

template <class Item> void TPositionList<Item>::ClearList() {
    // Counting n down, rather than looping until the list is empty, ends even if DestroyItem
    // ignores a position. Going from the end also keeps the remaining positions valid.
    for (int32_t n = Count(); n >= 1; --n)
        DestroyItem(n);
}

template <class Item> int32_t TPositionList<Item>::IndexOf(const Item* Entry) const {
    for (size_t i = 0; i < FList.size(); ++i)
        if (FList[i].get() == Entry) return static_cast<int32_t>(i + 1);
    return 0;
}

template <class Item> Item* TPositionList<Item>::Push(std::unique_ptr<Item> Entry) {
    FList.push_back(std::move(Entry));
    return FList.back().get();
}

template <class Item> void TPositionList<Item>::Remove(int32_t Index) {
    // Position 1 is element 0. The range is not checked here, so callers must pass 1..Count;
    // erasing the pointer frees the item.
    FList.erase(FList.begin() + (Index - 1));
}

template <class Item> Item* TPositionList<Item>::At(int32_t Index) const {
    if (Index < 1 || Index > Count()) return nullptr;
    return FList[static_cast<size_t>(Index - 1)].get();
}

template <class Item> Item* TPositionList<Item>::AtClamped(int32_t Index) const {
    // An empty list must leave first, since std::clamp is undefined when its upper bound (0) is
    // below its lower bound (1).
    if (FList.empty()) return nullptr;
    return At(std::clamp<int32_t>(Index, 1, Count()));
}

template <class Item> bool TPositionList<Item>::MoveCurrent(int32_t N) {
    const int32_t old = FCurrentIndex;
    // With five items, 9 becomes 5 and -2 becomes 1. The maximum is applied last so that an empty
    // list gives 1, not 0.
    FCurrentIndex = std::max<int32_t>(1, std::min(N, Count()));
    return FCurrentIndex != old;
}

// The member templates are defined in this source file, so each item type used elsewhere needs an
// instantiation here or linking fails.
template class TPositionList<TBasicOffset>;
template class TPositionList<TMorvaneItem>;

// ---- TOffsetData ----------------------------------------------------------------------------------

void TOffsetData::SetCurrentIndex(int32_t N) {
    // Saved before the move and before the event, so a handler may call ToolChangeFailed(): going
    // from 2 to 5 stores 2 and can return there. It is also saved when N equals the current
    // position, which makes that position the one to return to.
    LastIndex = FCurrentIndex;
    if (MoveCurrent(N) && OnActiveChange) OnActiveChange(this, FCurrentIndex);
}

void TOffsetData::SetVROffsets(bool Flag) {
    FVROffsets = Flag;
    for (auto& item : FList)
        item->VROffsets = Flag;
}

TBasicOffset* TOffsetData::Append(std::unique_ptr<TBasicOffset> Item) {
    Item->FOwnerList = this;
    Item->VROffsets = FVROffsets;
    // Handlers are copied at this moment; assigning a new one to the list later does not reach
    // records already in it.
    Item->OnChange = OnChange;
    Item->OnActiveChange = OnActiveChange;
    return Push(std::move(Item));
}

// ---- TMorvaneList ---------------------------------------------------------------------------------

void TMorvaneList::SetCurrentIndex(int32_t N) {
    if (MoveCurrent(N) && OnActiveChange) OnActiveChange(this, FCurrentIndex);
}

// ---- The offsets and materials files --------------------------------------------------------------

namespace OffsetFiles {

std::string RealPath(const std::string& FileName) {
    return win::ResolvePath(FileName);
}

bool SameFile(const std::string& A, const std::string& B) {
    namespace fs = std::filesystem;
    if (A.empty() || B.empty()) return false;
    std::error_code ec;
    const fs::path a = fs::absolute(fs::path(RealPath(A)), ec).lexically_normal();
    const fs::path b = fs::absolute(fs::path(RealPath(B)), ec).lexically_normal();
    // equivalent() recognises links but needs existing files. For others the absolute, normalised
    // names are compared instead.
    if (fs::equivalent(a, b, ec)) return true;
    return win::SameName(a.string(), b.string());
}

double ReadReal(vcl::TCustomIniFile& Ini, std::string_view Section, std::string_view Key, double Def) {
    const std::string text = vcl::Trim(Ini.ReadString(Section, Key, ""));
    double value = 0;
    if (vcl::TryStrToFloat(text, value)) return value;
    // "12,5" becomes 12.5, but a text with two commas or with both separators, such as "1,234.5",
    // is not rewritten, because its comma need not be a decimal point.
    const bool commaDecimal =
        std::count(text.begin(), text.end(), ',') == 1 && text.find('.') == std::string::npos;
    if (commaDecimal) {
        std::string dotted = text;
        std::replace(dotted.begin(), dotted.end(), ',', '.');
        if (vcl::TryStrToFloat(dotted, value)) return value;
    }
    return Def;
}

void WriteReal(vcl::TCustomIniFile& Ini, std::string_view Section, std::string_view Key, double Value) {
    Ini.WriteString(Section, Key, vcl::FloatToStr(Value));
}

std::string ItemKey(int32_t N, std::string_view Field) {
    return std::to_string(N).append(Field);
}

int32_t RecordCount(vcl::TCustomIniFile& Ini, std::string_view Section, int32_t KeysPerRecord) {
    vcl::TStringList keys;
    Ini.ReadSection(Section, keys);
    // Only keys are counted, not their names, and the division drops a partial record: 17 keys at
    // 8 per record give 2. KeysPerRecord must not be 0.
    return keys.Count() / KeysPerRecord;
}

bool HoldsWholeList(const std::string& FileName, std::string_view Section, int32_t KeysPerRecord) {
    const std::string path = RealPath(FileName);
    if (!vcl::FileExists(path)) return true;
    vcl::TMemIniFile ini(path);
    vcl::TStringList keys;
    ini.ReadSection(Section, keys);
    // At 8 keys per record, 16 keys pass while 17 or none fail.
    return keys.Count() >= KeysPerRecord && keys.Count() % KeysPerRecord == 0;
}

namespace {
// This key lives in a section of its own because RecordCount and HoldsWholeList count every key of
// the list's section; one extra would make a whole list look cut short.
constexpr const char* kCurrentKey = "CURRENT_ACTIVE";
}

int32_t ReadCurrentIndex(vcl::TCustomIniFile& Ini, const std::string& Section) {
    // The stored number is returned unchecked; SetCurrentIndex brings it into the list's range.
    return Ini.ReadInteger(Section + "_CURRENT", kCurrentKey, 1);
}

void WriteCurrentIndex(vcl::TCustomIniFile& Ini, const std::string& Section, int32_t Index) {
    Ini.WriteInteger(Section + "_CURRENT", kCurrentKey, Index);
}

bool IsMainIniFile(const std::string& FileName) {
    if (NetUtil == nullptr) return false;
    // The two settings names can differ, so the file is compared with both.
    if (SameFile(FileName, NetUtil->get_EXE_INI())) return true;
    return NetUtil->MainIni && SameFile(FileName, NetUtil->MainIni->FileName());
}

bool MaySaveListTo(const std::string& FileName, const std::string& MainIniWarning) {
    if (IsMainIniFile(FileName)) {
        vcl::ShowMessage(MainIniWarning + FileName);
        return false;
    }
    return SufficientRightsWarning(FileName);
}

bool WriteListFile(vcl::TMemIniFile& Ini, const std::string& FileName) {
    // The changes exist only in memory until this call writes them out.
    if (Ini.UpdateFile()) return true;
    vcl::MessageDlg("Could not write the file:\r" + FileName + "\r\r" + Ini.LastError(), vcl::mtWarning,
                    {vcl::mbOK});
    return false;
}

bool WriteListSection(vcl::TMemIniFile& Ini, const std::string& Section, int32_t Count, int32_t Current,
                      const std::function<void(int32_t)>& WriteRecord, const std::string& FileName) {
    // Erasing first removes leftovers: after a list shrinks from five records to three, records 4
    // and 5 would otherwise still be counted on the next read. Other sections stay, so several
    // lists can share one file.
    Ini.EraseSection(Section);
    for (int32_t n = 1; n <= Count; ++n)
        WriteRecord(n);
    WriteCurrentIndex(Ini, Section, Current);
    return WriteListFile(Ini, FileName);
}

} // namespace OffsetFiles
