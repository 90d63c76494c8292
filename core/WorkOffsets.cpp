/*
 * Keeps a numbered list of work offsets and moves it to and from one named section of an ini file.
 * Record numbers start at 1, and the current index must follow the records when one is removed.
 * Loading replaces the whole list and falls back to a single default record when there is nothing
 * to read. Loading, saving and the completeness check share one section name and one key count, so
 * a change to the stored keys has to reach all of them.
 */
#include "core/WorkOffsets.h"

#include "platform/rtl/FileNames.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Strings.h"

namespace {

// Must equal the number of keys SaveTo writes for one record, because the record count is derived
// from it. With an eighth key and this left at 7, seven records would read back as 56 div 7 = 8.
constexpr int32_t kKeysPerOffset = 7;

std::string Section(const std::string& name) {
    return "Mill_" + name;
}

} // namespace

void TWorkOffsets::AddItem() {
    Append(std::make_unique<TWorkOffsetData>());
}

void TWorkOffsets::DestroyItem(int32_t N) {
    if (N < 1 || N > Count() || Count() <= 1) return;
    Remove(N);
    // Records behind N have moved down by one, so with N = 2 a current index of 4 becomes 3 and
    // still means the same record. When N itself was current, the index stays and now means the
    // record that followed.
    if (N < CurrentIndex()) SetCurrentIndex(CurrentIndex() - 1);
    if (CurrentIndex() > Count()) SetCurrentIndex(Count());
}

TWorkOffsetData* TWorkOffsets::GetItemData(int32_t N) const {
    // The cast is unchecked: it relies on the list holding nothing but TWorkOffsetData, which is
    // what AddItem appends.
    return static_cast<TWorkOffsetData*>(AtClamped(N));
}

int32_t TWorkOffsets::FindItemFromDescription(std::string_view Text) const {
    if (Text.empty()) return 0;
    const std::string wanted = vcl::UpperCase(Text);
    for (int32_t n = 1; n <= Count(); ++n)
        if (vcl::Pos(wanted, vcl::UpperCase(GetItemData(n)->Description)) > 0) return n;
    return 0;
}

void TWorkOffsets::ApplyDefault() {
    SetCount(1);
    TWorkOffsetData* first = GetItemData(1);
    if (first == nullptr) return;
    // SetCount may have kept an old first record, so its values are wiped before it is named.
    first->Clear();
    first->Description = "Default Offset";
}

void TWorkOffsets::LoadFrom(const std::string& FileName, const std::string& Name) {
    const std::string path = OffsetFiles::RealPath(FileName);
    if (!vcl::FileExists(path)) {
        ApplyDefault();
        return;
    }
    // Set only once the file is known to exist; a missing file leaves the earlier name in place.
    FFileName = FileName;
    vcl::TMemIniFile ini(path);
    const std::string section = Section(Name);
    const int32_t records = OffsetFiles::RecordCount(ini, section, kKeysPerOffset);
    ClearList();
    if (records == 0) {
        ApplyDefault();
    } else {
        SetCount(records);
        for (int32_t n = 1; n <= Count(); ++n) {
            TWorkOffsetData* item = GetItemData(n);
            item->XReal = OffsetFiles::ReadReal(ini, section, OffsetFiles::ItemKey(n, "_REALX"), 0);
            item->YReal = OffsetFiles::ReadReal(ini, section, OffsetFiles::ItemKey(n, "_REALY"), 0);
            item->ZReal = OffsetFiles::ReadReal(ini, section, OffsetFiles::ItemKey(n, "_REALZ"), 0);
            item->XVR = OffsetFiles::ReadReal(ini, section, OffsetFiles::ItemKey(n, "_VRX"), 0);
            item->YVR = OffsetFiles::ReadReal(ini, section, OffsetFiles::ItemKey(n, "_VRY"), 0);
            item->ZVR = OffsetFiles::ReadReal(ini, section, OffsetFiles::ItemKey(n, "_VRZ"), 0);
            item->Description = ini.ReadString(section, OffsetFiles::ItemKey(n, "_DESCRIPTION"), "");
        }
    }
    // Comes after the list has its final size, and applies to the default list as well.
    SetCurrentIndex(OffsetFiles::ReadCurrentIndex(ini, section));
}

bool TWorkOffsets::SaveTo(const std::string& FileName, const std::string& Name) {
    if (!OffsetFiles::MaySaveListTo(FileName, "WARNING - Cannot save tool data to the Main INI file: "))
        return false;
    vcl::TMemIniFile ini(OffsetFiles::RealPath(FileName));
    const std::string section = Section(Name);
    const auto write = [&](int32_t n) {
        const TWorkOffsetData* item = GetItemData(n);
        OffsetFiles::WriteReal(ini, section, OffsetFiles::ItemKey(n, "_REALX"), item->XReal);
        OffsetFiles::WriteReal(ini, section, OffsetFiles::ItemKey(n, "_REALY"), item->YReal);
        OffsetFiles::WriteReal(ini, section, OffsetFiles::ItemKey(n, "_REALZ"), item->ZReal);
        OffsetFiles::WriteReal(ini, section, OffsetFiles::ItemKey(n, "_VRX"), item->XVR);
        OffsetFiles::WriteReal(ini, section, OffsetFiles::ItemKey(n, "_VRY"), item->YVR);
        OffsetFiles::WriteReal(ini, section, OffsetFiles::ItemKey(n, "_VRZ"), item->ZVR);
        ini.WriteString(section, OffsetFiles::ItemKey(n, "_DESCRIPTION"), item->Description);
    };
    if (!OffsetFiles::WriteListSection(ini, section, Count(), CurrentIndex(), write, FileName)) return false;
    // The name is adopted only after a successful write, so a refused or failed save keeps the
    // earlier one.
    FFileName = FileName;
    return true;
}

bool TWorkOffsets::HeldWholeIn(const std::string& FileName, const std::string& Name) {
    return OffsetFiles::HoldsWholeList(FileName, Section(Name), kKeysPerOffset);
}
