/*
 * Holds the materials table in memory and loads and saves it as one section of an INI file.
 * Setters on a material report through its OnChange, together with its index in the owning list.
 * LoadFrom and SaveTo both record the file in use, and a save under another name starts from that
 * file's content, so its other sections are carried along.
 */
#include "core/MaterialList.h"

#include <memory>

#include "platform/app/Dialogs.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/TextFile.h"

namespace {

// Feed, speed, description and step-down. RecordCount is given this number, so it has to change
// along with the keys that SaveTo writes.
constexpr int32_t kKeysPerMaterial = 4;

// The INI to write FileName from: its own content, or, when the list moves to FileName from another
// existing file, that file's content. Null after a warning when the other file cannot be read.
std::unique_ptr<vcl::TMemIniFile> TargetIni(const std::string& fileName, const std::string& currentFile) {
    auto ini = std::make_unique<vcl::TMemIniFile>(OffsetFiles::RealPath(fileName));
    const std::string source = OffsetFiles::RealPath(currentFile);
    if (currentFile.empty() || OffsetFiles::SameFile(fileName, currentFile) || !vcl::FileExists(source))
        return ini;
    std::string text, error;
    if (!vcl::ReadTextFile(source, text, &error)) {
        vcl::MessageDlg("Could not copy the materials file:\r" + currentFile + "\rto\r" + fileName + "\r\r" +
                            error,
                        vcl::mtWarning, {vcl::mbOK});
        return nullptr;
    }
    vcl::TStringList lines;
    for (std::string& line : vcl::SplitLines(text))
        lines.Add(std::move(line));
    // Replaces whatever was read from fileName; SaveTo then writes the list's section over this
    // content.
    ini->SetStrings(lines);
    return ini;
}

} // namespace

// ---- TMaterialData --------------------------------------------------------------------------------

void TMaterialData::Changed() {
    // A material outside a list reports index 0.
    if (OnChange) OnChange(this, FOwnerList ? FOwnerList->IndexOf(this) : 0);
}

void TMaterialData::Clear() {
    // Set directly, so the two setters below fire with the zeros already in place, twice in all
    // and not four times.
    FFeed = 0;
    FSpeed = 0;
    SetDescription("");
    SetStepDown(100);
}

void TMaterialData::SetFeed(double Value) {
    FFeed = Value;
    Changed();
}

void TMaterialData::SetSpeed(double Value) {
    // Speeds are held as whole numbers: 1200.4 becomes 1200.
    FSpeed = static_cast<double>(vcl::Round(static_cast<float>(Value)));
    Changed();
}

void TMaterialData::SetDescription(const std::string& Value) {
    FDescription = Value;
    Changed();
}

void TMaterialData::SetStepDown(double Value) {
    FStepDown = Value;
    Changed();
}

void TMaterialData::CopyFrom(const TMaterialData* Source) {
    if (Source == nullptr) return;
    FFeed = Source->FFeed;
    FSpeed = Source->FSpeed;
    FStepDown = Source->FStepDown;
    // The one setter used here comes last, so a single OnChange is fired once all four values are
    // copied.
    SetDescription(Source->FDescription);
}

void TMaterialData::SwapFrom(TMaterialData* Source) {
    if (Source == nullptr || Source == this) return;
    TMaterialData old; // unowned, so copying into it fires nothing
    old.CopyFrom(this);
    CopyFrom(Source);
    // Source reports once per setter, four times in all, whereas this object reported once through
    // CopyFrom.
    Source->SetFeed(old.FFeed);
    Source->SetSpeed(old.FSpeed);
    Source->SetDescription(old.FDescription);
    Source->SetStepDown(old.FStepDown);
}

// ---- TMaterialList --------------------------------------------------------------------------------

void TMaterialList::AddItem() {
    auto owned = std::make_unique<TMaterialData>();
    owned->FOwnerList = this;
    // The handlers are attached and the item appended before its values are set, so these first
    // changes are already reported, with the item's place in the list.
    owned->OnChange = OnChange;
    owned->OnActiveChange = OnActiveChange;
    auto* material = static_cast<TMaterialData*>(Append(std::move(owned)));
    material->SetFeed(0);
    material->SetSpeed(0);
    material->SetDescription("New Material");
}

void TMaterialList::DestroyItem(int32_t N) {
    // With three items, 0 and 4 both leave the list as it is.
    if (N < 1 || N > Count()) return;
    Remove(N);
}

void TMaterialList::ClearEntries() {
    for (int32_t n = 1; n <= Count(); ++n)
        GetItemData(n)->Clear();
}

TMaterialData* TMaterialList::GetItemData(int32_t N) const {
    return static_cast<TMaterialData*>(AtClamped(N));
}

TMaterialData* TMaterialList::CurrentData() const {
    // An index past the end falls back to the first material: 5 in a list of three gives item 1.
    return GetItemData(CurrentIndex() > Count() ? 1 : CurrentIndex());
}

// Gives a list of one blank material, for a file that does not exist and as the fallback handed to
// Refill.
void TMaterialList::ApplyDefault() {
    AllowCountChange = true;
    SetCount(1);
    TMaterialData* first = GetItemData(1);
    first->SetFeed(0);
    first->SetSpeed(0);
    first->SetDescription("New Material");
    first->SetStepDown(100);
}

void TMaterialList::LoadFrom(const std::string& FileName, const std::string& Section) {
    const std::string path = OffsetFiles::RealPath(FileName);
    if (!vcl::FileExists(path)) {
        // The name is kept although there is no such file yet, so a later SaveTo under it does not
        // look for another file to copy from.
        FFileName = FileName;
        ApplyDefault();
        return;
    }
    // Reset first so that the old index cannot point past a shorter new table; the stored index is
    // set once the records are in.
    SetCurrentIndex(1);
    FFileName = FileName;
    vcl::TMemIniFile ini(path);
    const int32_t records = OffsetFiles::RecordCount(ini, Section, kKeysPerMaterial);
    Refill(
        records, [this] { ClearEntries(); }, [this] { ApplyDefault(); },
        [&](int32_t n) {
            TMaterialData* material = GetItemData(n);
            // Missing keys give feed and speed 0, an empty description and step-down 100.
            material->SetFeed(OffsetFiles::ReadReal(ini, Section, OffsetFiles::ItemKey(n, "_FEED"), 0));
            material->SetSpeed(OffsetFiles::ReadReal(ini, Section, OffsetFiles::ItemKey(n, "_SPEED"), 0));
            material->SetDescription(ini.ReadString(Section, OffsetFiles::ItemKey(n, "_DESCRIPTION"), ""));
            material->SetStepDown(
                OffsetFiles::ReadReal(ini, Section, OffsetFiles::ItemKey(n, "_STEPDOWN"), 100));
        });
    SetCurrentIndex(OffsetFiles::ReadCurrentIndex(ini, Section));
}

bool TMaterialList::SaveTo(const std::string& FileName, const std::string& Section) {
    if (!OffsetFiles::MaySaveListTo(FileName, "WARNING - Cannot save Material data to the Main INI file: "))
        return false;
    std::unique_ptr<vcl::TMemIniFile> ini = TargetIni(FileName, FFileName);
    if (!ini) return false;
    // The key suffixes must match those LoadFrom reads, or a value falls back to its default at
    // the next load.
    const auto write = [&](int32_t n) {
        const TMaterialData* material = GetItemData(n);
        OffsetFiles::WriteReal(*ini, Section, OffsetFiles::ItemKey(n, "_FEED"), material->Feed());
        OffsetFiles::WriteReal(*ini, Section, OffsetFiles::ItemKey(n, "_SPEED"), material->Speed());
        ini->WriteString(Section, OffsetFiles::ItemKey(n, "_DESCRIPTION"), material->Description());
        OffsetFiles::WriteReal(*ini, Section, OffsetFiles::ItemKey(n, "_STEPDOWN"), material->StepDown());
    };
    if (!OffsetFiles::WriteListSection(*ini, Section, Count(), CurrentIndex(), write, FileName)) return false;
    // Taken over after a successful write; a failed save leaves the old name, from which the next
    // TargetIni copies.
    FFileName = FileName;
    return true;
}
