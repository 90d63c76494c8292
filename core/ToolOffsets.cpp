/*
 * Moves a list of tools between memory and numbered keys of an INI section. Loading counts the
 * records, lets Refill size the list and call back for each record, then settles the current
 * position. Saving runs the other way: tiny values are zeroed in the list, then the tools are
 * written through WriteListSection. ReadTool and WriteTool must agree on key names, and both
 * directions build the section name with the same helper.
 */
#include "core/ToolOffsets.h"

#include <cmath>
#include <numbers>

#include "core/GeneralUtils.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/NumberText.h"

namespace {

// Must equal the number of keys WriteTool writes for a tool, because the record count is found by
// dividing by it. A ninth key without a change here would make 8 tools count as 9.
constexpr int32_t kKeysPerTool = 8;

std::string Section(const std::string& name) {
    return "MILL_" + name;
}

// The ordinal comes from a file that may hold any number, so it is checked before the cast;
// whatever lies outside the enum's range becomes ctUnknown.
TCutterTypes CutterType(int32_t ordinal) {
    if (ordinal < ctSlotMill || ordinal > ctUnknown) return ctUnknown;
    return static_cast<TCutterTypes>(ordinal);
}

void ReadTool(vcl::TCustomIniFile& ini, const std::string& section, int32_t n, TToolData& tool) {
    tool.ZOffsetVR = OffsetFiles::ReadReal(ini, section, OffsetFiles::ItemKey(n, "_ZOFFSETVR"), 0);
    tool.ZOffsetReal = OffsetFiles::ReadReal(ini, section, OffsetFiles::ItemKey(n, "_ZOFFSETREAL"), 0);
    tool.SetLength(OffsetFiles::ReadReal(ini, section, OffsetFiles::ItemKey(n, "_LENGTH"), 50));
    tool.SetDiameter(OffsetFiles::ReadReal(ini, section, OffsetFiles::ItemKey(n, "_DIAMETER"), 6));
    tool.SetFluteLength(OffsetFiles::ReadReal(ini, section, OffsetFiles::ItemKey(n, "_FLUTELENGTH"), 35));
    tool.SetToolType(CutterType(ini.ReadInteger(section, OffsetFiles::ItemKey(n, "_TOOLTYPE"), ctBallNose)));
    tool.SetDescription(ini.ReadString(section, OffsetFiles::ItemKey(n, "_DESCRIPTION"), ""));
    double angle = OffsetFiles::ReadReal(ini, section, OffsetFiles::ItemKey(n, "_TOOLANGLE"), 0);
    // An angle of 0, stored or missing, is replaced by one worked out from the sizes, so diameter
    // and flute length must be set before this step.
    if (angle == 0) angle = TToolOffsets::ConeAngle(tool.Diameter(), tool.FluteLength());
    tool.SetAngle(angle);
}

// Values too small to mean anything are stored as 0, so that no "1E-6" reaches the file.
void ZeroTinyValues(TToolData& tool) {
    tool.ZOffsetVR = ValidateReal(tool.ZOffsetVR);
    tool.ZOffsetReal = ValidateReal(tool.ZOffsetReal);
    // The sizes go through setters, which are called only when a value has to become 0; other
    // sizes are left untouched.
    if (ValidateReal(tool.Length()) == 0) tool.SetLength(0);
    if (ValidateReal(tool.Diameter()) == 0) tool.SetDiameter(0);
    if (ValidateReal(tool.FluteLength()) == 0) tool.SetFluteLength(0);
}

void WriteTool(vcl::TCustomIniFile& ini, const std::string& section, int32_t n, const TToolData& tool) {
    OffsetFiles::WriteReal(ini, section, OffsetFiles::ItemKey(n, "_ZOFFSETVR"), tool.ZOffsetVR);
    OffsetFiles::WriteReal(ini, section, OffsetFiles::ItemKey(n, "_ZOFFSETREAL"), tool.ZOffsetReal);
    OffsetFiles::WriteReal(ini, section, OffsetFiles::ItemKey(n, "_LENGTH"), tool.Length());
    OffsetFiles::WriteReal(ini, section, OffsetFiles::ItemKey(n, "_DIAMETER"), tool.Diameter());
    OffsetFiles::WriteReal(ini, section, OffsetFiles::ItemKey(n, "_FLUTELENGTH"), tool.FluteLength());
    ini.WriteInteger(section, OffsetFiles::ItemKey(n, "_TOOLTYPE"), static_cast<int32_t>(tool.ToolType()));
    ini.WriteString(section, OffsetFiles::ItemKey(n, "_DESCRIPTION"), tool.Description());
    OffsetFiles::WriteReal(ini, section, OffsetFiles::ItemKey(n, "_TOOLANGLE"), tool.ToolAngle());
}

} // namespace

void TToolOffsets::AddItem() {
    auto* tool = static_cast<TToolData*>(Append(std::make_unique<TToolData>()));
    tool->SetToolType(ctUnknown);
    tool->SetLength(50);
    tool->SetFluteLength(40);
}

void TToolOffsets::DestroyItem(int32_t N) {
    if (N < 1 || N > Count()) return;
    Remove(N);
}

void TToolOffsets::ClearEntries() {
    for (int32_t n = 1; n <= Count(); ++n)
        GetItemData(n)->Clear();
}

TToolData* TToolOffsets::GetItemData(int32_t N) const {
    return static_cast<TToolData*>(AtClamped(N));
}

// The clamping in GetItemData would turn a position past the end into the last tool, so that case
// is sent to the first one here.
TToolData* TToolOffsets::CurrentData() const {
    return GetItemData(CurrentIndex() > Count() ? 1 : CurrentIndex());
}

double TToolOffsets::ConeAngle(double Diameter, double FluteLength) {
    const double halfAngle = std::atan2(Diameter / 2, FluteLength) * 180 / std::numbers::pi;
    return static_cast<double>(vcl::Round(halfAngle * 2000)) / 1000;
}

// A fixed list stands for the machine's tool positions: every position gets the default tool, so
// the machine never loses positions because the file was missing.
void TToolOffsets::ApplyDefault() {
    // An empty list, even a fixed one, is made changeable and given one position, since the loop
    // below would otherwise have nothing to fill.
    if (AllowCountChange || Count() == 0) {
        AllowCountChange = true;
        SetCount(1);
    }
    for (int32_t n = 1; n <= Count(); ++n) {
        TToolData* tool = GetItemData(n);
        // Clear has to come before the setters, or it would wipe the defaults they store.
        tool->Clear();
        tool->SetLength(50);
        tool->SetDiameter(6);
        tool->SetFluteLength(40);
        tool->SetToolType(ctBallNose);
        tool->SetDescription("6mm Ball Nose (Default)");
    }
}

void TToolOffsets::LoadFrom(const std::string& FileName, const std::string& Name, bool ReadActive) {
    // Taken before the list is refilled, so that the old position can be put back when the file's
    // own is not wanted.
    const int32_t remembered = CurrentIndex();
    // The name is kept even when the file does not exist and the defaults are used.
    FFileName = FileName;
    const std::string path = OffsetFiles::RealPath(FileName);
    if (!vcl::FileExists(path)) {
        ApplyDefault();
        return;
    }
    vcl::TMemIniFile ini(path);
    const std::string section = Section(Name);
    const int32_t records = OffsetFiles::RecordCount(ini, section, kKeysPerTool);
    // The callbacks capture the local ini and section by reference, so they may run only during
    // this call.
    Refill(
        records, [this] { ClearEntries(); }, [this] { ApplyDefault(); },
        [&](int32_t n) { ReadTool(ini, section, n, *GetItemData(n)); });
    if (ReadActive)
        SetCurrentIndex(OffsetFiles::ReadCurrentIndex(ini, section));
    else
        SetCurrentIndex(remembered);
}

bool TToolOffsets::SaveTo(const std::string& FileName, const std::string& Name) {
    if (!OffsetFiles::MaySaveListTo(FileName, "WARNING - Cannot save tool data to the Main INI file: "))
        return false;
    vcl::TMemIniFile ini(OffsetFiles::RealPath(FileName));
    const std::string section = Section(Name);
    const auto write = [&](int32_t n) {
        TToolData& tool = *GetItemData(n);
        ZeroTinyValues(tool);
        WriteTool(ini, section, n, tool);
    };
    // FFileName changes only after a successful write; a refused or failed save leaves the list
    // tied to its former file.
    if (!OffsetFiles::WriteListSection(ini, section, Count(), CurrentIndex(), write, FileName)) return false;
    FFileName = FileName;
    return true;
}

bool TToolOffsets::HeldWholeIn(const std::string& FileName, const std::string& Name) {
    return OffsetFiles::HoldsWholeList(FileName, Section(Name), kKeysPerTool);
}
