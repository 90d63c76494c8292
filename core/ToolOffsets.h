// The tool list (the machine's tools, or the tool library) and its sections of the offsets and
// tooling file (".MOF", ".OFF").
//
// The list is stored in section "MILL_" + name, 8 keys per tool n: n_ZOFFSETVR, n_ZOFFSETREAL,
// n_LENGTH, n_DIAMETER, n_FLUTELENGTH (mm), n_TOOLTYPE (ordinal of TCutterTypes), n_DESCRIPTION and
// n_TOOLANGLE (degrees); its current tool is "CURRENT_ACTIVE" in section "MILL_" + name + "_CURRENT".
// The number of tools is the number of keys div 8. The record handling it shares with the materials
// table (refilling the list from a section, rewriting a section) is in OffsetData
// (TPositionList::Refill, OffsetFiles::WriteListSection).
#pragma once

#include <cstdint>
#include <string>

#include "core/OffsetData.h"

class TToolOffsets : public TOffsetData {
public:
    // Appends a cleared tool, then gives it ctUnknown, length 50 and flute length 40 through the
    // setters (three OnChange events for the new position).
    void AddItem() override;
    // Nothing outside 1..Count; the current position stays (CurrentData falls back to the first).
    void DestroyItem(int32_t N) override;
    // Clear on every tool in place; the count stays.
    void ClearEntries();

    // Below 1 the first tool, past the end the last.
    TToolData* GetItemData(int32_t N) const;
    TToolData* Items(int32_t N) const { return GetItemData(N); }
    // The current tool, or the first one when the current position is past the end.
    TToolData* CurrentData() const;

    // Reads the list from the file. A list with a fixed count keeps it: it reads that many tools,
    // those the file lacks at the read defaults. A missing file or a section of fewer than 8 keys
    // gives the default tool, a 6 mm ball nose: one of them in a list that may change its count, one
    // in every position of a fixed list. ReadActive takes the current tool from the file; otherwise
    // the current position is kept.
    void LoadFrom(const std::string& FileName, const std::string& Name, bool ReadActive);
    // Rewrites this list's two sections of the file, leaving the others; sizes and offsets below
    // 0.00001 mm become 0, in the list too. The main settings INI and a file the user cannot write are
    // refused with a warning and change nothing. False when not saved.
    bool SaveTo(const std::string& FileName, const std::string& Name);
    // Whether the file holds the list of that name whole (see OffsetFiles::HoldsWholeList): a list
    // that is not is read as its default by LoadFrom.
    static bool HeldWholeIn(const std::string& FileName, const std::string& Name);

    // The included angle of a cone that reaches the tool's radius at the end of its flute, to the
    // nearest 0.001 degree.
    static double ConeAngle(double Diameter, double FluteLength);

private:
    void ApplyDefault();
};
