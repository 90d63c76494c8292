#include "core/OffsetData.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/FileUtils.h"
#include "core/NetUtils.h"
#include "platform/app/Dialogs.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/Strings.h"
#include "platform/win/WinPaths.h"

// ---- TBasicOffset ---------------------------------------------------------------------------------

void TBasicOffset::Changed() {
    if (OnChange) OnChange(this, FOwnerList ? FOwnerList->IndexOf(this) : 0);
}

// ---- TToolData ------------------------------------------------------------------------------------

void TToolData::Clear() {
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
    old.CopyFrom(this);
    CopyFrom(Source);
    Source->CopyFrom(&old);
}

// ---- TWorkOffsetData ------------------------------------------------------------------------------

void TWorkOffsetData::Clear() {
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
    std::swap(VROffsets, Source->VROffsets);
    std::swap(Description, Source->Description);
}

// ---- Shared list rules ----------------------------------------------------------------------------

namespace {

// The position SetCurrentIndex stores: within 1..count, and 1 for an empty list.
int32_t ClampPosition(int32_t n, int32_t count) {
    return std::max<int32_t>(1, std::min(n, count));
}

template <class List> void ResizeList(List& list, int32_t n) {
    if (n == list.Count() || !list.AllowCountChange) return;
    while (list.Count() < n) {
        const int32_t before = list.Count();
        list.AddItem();
        if (list.Count() == before) return; // a list that cannot grow
    }
    while (list.Count() > n && n >= 0) {
        const int32_t before = list.Count();
        list.DestroyItem(list.Count());
        if (list.Count() == before) return; // a list that keeps its last records
    }
}

template <class List> void DestroyAll(List& list) {
    for (int32_t n = list.Count(); n >= 1; --n)
        list.DestroyItem(n);
}

template <class Vec, class Item> int32_t PositionOf(const Vec& items, const Item* item) {
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].get() == item) return static_cast<int32_t>(i + 1);
    return 0;
}

} // namespace

// ---- TOffsetData ----------------------------------------------------------------------------------

void TOffsetData::SetCount(int32_t N) {
    ResizeList(*this, N);
}

void TOffsetData::ClearList() {
    DestroyAll(*this);
}

void TOffsetData::SetCurrentIndex(int32_t N) {
    LastIndex = FCurrentIndex;
    const int32_t old = FCurrentIndex;
    FCurrentIndex = ClampPosition(N, Count());
    if (FCurrentIndex != old && OnActiveChange) OnActiveChange(this, FCurrentIndex);
}

void TOffsetData::SetVROffsets(bool Flag) {
    FVROffsets = Flag;
    for (auto& item : FList)
        item->VROffsets = Flag;
}

int32_t TOffsetData::IndexOf(const TBasicOffset* Item) const {
    return PositionOf(FList, Item);
}

TBasicOffset* TOffsetData::Append(std::unique_ptr<TBasicOffset> Item) {
    Item->FOwnerList = this;
    Item->VROffsets = FVROffsets;
    Item->OnChange = OnChange;
    Item->OnActiveChange = OnActiveChange;
    FList.push_back(std::move(Item));
    return FList.back().get();
}

void TOffsetData::Remove(int32_t Index) {
    FList.erase(FList.begin() + (Index - 1));
}

TBasicOffset* TOffsetData::At(int32_t Index) const {
    if (Index < 1 || Index > Count()) return nullptr;
    return FList[static_cast<size_t>(Index - 1)].get();
}

TBasicOffset* TOffsetData::AtClamped(int32_t Index) const {
    if (FList.empty()) return nullptr;
    return At(std::clamp<int32_t>(Index, 1, Count()));
}

// ---- TMorvaneList ---------------------------------------------------------------------------------

void TMorvaneList::SetCount(int32_t N) {
    ResizeList(*this, N);
}

void TMorvaneList::ClearList() {
    DestroyAll(*this);
}

void TMorvaneList::SetCurrentIndex(int32_t N) {
    const int32_t old = FCurrentIndex;
    FCurrentIndex = ClampPosition(N, Count());
    if (FCurrentIndex != old && OnActiveChange) OnActiveChange(this, FCurrentIndex);
}

int32_t TMorvaneList::IndexOf(const TMorvaneItem* Item) const {
    return PositionOf(FList, Item);
}

TMorvaneItem* TMorvaneList::Append(std::unique_ptr<TMorvaneItem> Item) {
    FList.push_back(std::move(Item));
    return FList.back().get();
}

void TMorvaneList::Remove(int32_t Index) {
    FList.erase(FList.begin() + (Index - 1));
}

TMorvaneItem* TMorvaneList::At(int32_t Index) const {
    if (Index < 1 || Index > Count()) return nullptr;
    return FList[static_cast<size_t>(Index - 1)].get();
}

TMorvaneItem* TMorvaneList::AtClamped(int32_t Index) const {
    if (FList.empty()) return nullptr;
    return At(std::clamp<int32_t>(Index, 1, Count()));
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
    if (fs::equivalent(a, b, ec)) return true;
    return win::SameName(a.string(), b.string());
}

double ReadReal(vcl::TCustomIniFile& Ini, std::string_view Section, std::string_view Key, double Def) {
    const std::string text = vcl::Trim(Ini.ReadString(Section, Key, ""));
    double value = 0;
    if (vcl::TryStrToFloat(text, value)) return value;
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

bool IsMainIniFile(const std::string& FileName) {
    if (NetUtil == nullptr) return false;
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
    if (Ini.UpdateFile()) return true;
    vcl::MessageDlg("Could not write the file:\r" + FileName + "\r\r" + Ini.LastError(), vcl::mtWarning,
                    {vcl::mbOK});
    return false;
}

} // namespace OffsetFiles
