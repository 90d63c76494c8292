// The materials table: per machine, workpiece materials with their feed rate, spindle speed and the
// step-down of the drawing-import wizard, stored in the materials file (".MAT").
//
// One file holds every machine's list in the section named after the machine, 4 keys per material
// n: n_FEED (mm/min), n_SPEED (rev/min), n_DESCRIPTION and n_STEPDOWN (% of the tool diameter); the
// current material is "CURRENT_ACTIVE" in section + "_CURRENT". The number of materials is the
// number of keys div 4. The record handling it shares with the offset lists (refilling the list from a
// section, rewriting a section) is in OffsetData (TPositionList::Refill, OffsetFiles::WriteListSection).
#pragma once

#include <cstdint>
#include <string>

#include "core/OffsetData.h"

class TMaterialList;

// One material. A record in a list fires OnChange(record, its 1-based position) from its setters.
class TMaterialData : public TMorvaneItem {
public:
    TMaterialData() { Clear(); }
    TMaterialData(const TMaterialData&) = delete;
    TMaterialData& operator=(const TMaterialData&) = delete;

    // Feed and speed 0 (no event), no description and step-down 100 (through the setters).
    void Clear();

    double Feed() const { return FFeed; }
    void SetFeed(double Value);
    // Always a whole number: the value is rounded (halves to even) in single precision.
    double Speed() const { return FSpeed; }
    void SetSpeed(double Value);
    const std::string& Description() const { return FDescription; }
    void SetDescription(const std::string& Value);
    double StepDown() const { return FStepDown; }
    void SetStepDown(double Value);

    // Copies feed, speed and step-down directly and the description through its setter.
    void CopyFrom(const TMaterialData* Source);
    // Exchanges the four values of the two records.
    void SwapFrom(TMaterialData* Source);

    TMaterialList* OwnerList() const { return FOwnerList; }

    EOffsetDataChanged OnChange;
    EOffsetDataChanged OnActiveChange;

private:
    friend class TMaterialList;
    void Changed();

    TMaterialList* FOwnerList = nullptr;
    double FFeed = 0;
    double FSpeed = 0;
    std::string FDescription;
    double FStepDown = 100;
};

class TMaterialList : public TMorvaneList {
public:
    // Appends a material with the list's two events, then feed 0, speed 0 and "New Material"
    // through the setters.
    void AddItem() override;
    // Nothing outside 1..Count; the current position stays.
    void DestroyItem(int32_t N) override;
    void ClearEntries();

    TMaterialData* GetItemData(int32_t N) const;
    TMaterialData* Items(int32_t N) const { return GetItemData(N); }
    // The current material, or the first one when the current position is past the end.
    TMaterialData* CurrentData() const;

    // A missing file, or a section of fewer than 4 keys, gives the one default "New Material".
    void LoadFrom(const std::string& FileName, const std::string& Section);
    // Rewrites the section (and its "_CURRENT" section) in FileName. Saving to another file than
    // CurrentFile first takes the other machines' sections over from CurrentFile; when that file
    // cannot be read, nothing is written. The main settings INI and a file the user cannot write
    // are refused with a warning. False when not saved.
    bool SaveTo(const std::string& FileName, const std::string& Section);

private:
    void ApplyDefault();
};
