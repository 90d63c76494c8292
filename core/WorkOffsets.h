// The work offsets list and its sections of the offsets and tooling file (".MOF", ".OFF").
//
// The list is stored in section "Mill_" + name, 7 keys per offset n: n_REALX, n_REALY, n_REALZ,
// n_VRX, n_VRY, n_VRZ (mm) and n_DESCRIPTION; its current offset is "CURRENT_ACTIVE" in section
// "Mill_" + name + "_CURRENT". The number of offsets is the number of keys div 7.
// Rewriting the section is OffsetFiles::WriteListSection (OffsetData), shared with the other lists.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/OffsetData.h"

class TWorkOffsets : public TOffsetData {
public:
    // Appends an offset of zeros without a description; fires nothing.
    void AddItem() override;
    // Nothing outside 1..Count or for the last remaining offset; afterwards the same record stays
    // current (or the last one, when the current one was removed from the end).
    void DestroyItem(int32_t N) override;

    // Below 1 the first offset, past the end the last.
    TWorkOffsetData* GetItemData(int32_t N) const;
    TWorkOffsetData* Items(int32_t N) const { return GetItemData(N); }
    TWorkOffsetData* CurrentData() const { return GetItemData(CurrentIndex()); }

    // The position of the first offset whose description contains the text (upper case), 0 when
    // none does or the text is empty.
    int32_t FindItemFromDescription(std::string_view Text) const;

    // A missing file, or a section of fewer than 7 keys, gives the one "Default Offset" of zeros.
    void LoadFrom(const std::string& FileName, const std::string& Name);
    // Rewrites this list's two sections of the file, leaving the others; the main settings INI and a
    // file the user cannot write are refused with a warning and change nothing. False when not saved.
    bool SaveTo(const std::string& FileName, const std::string& Name);
    // Whether the file holds the list of that name whole (see OffsetFiles::HoldsWholeList): a list
    // that is not is read as its default by LoadFrom.
    static bool HeldWholeIn(const std::string& FileName, const std::string& Name);

private:
    void ApplyDefault();
};
