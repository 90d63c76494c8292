// Owned lists of small records with a 1-based current position and change events (TOffsetData for
// the offset lists, TMorvaneList for the materials table), the tool and work-offset records, and the
// value forms, save checks and section reading and writing the offsets and materials files share.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/data_types.h"

namespace vcl {
class TCustomIniFile;
class TMemIniFile;
} // namespace vcl

class TOffsetData;

// ---- Offset records -------------------------------------------------------------------------------

// Base of the offset records. A record in a list fires OnChange(record, its 1-based position) from
// its setters; OnActiveChange is only carried, never fired by a record.
class TBasicOffset {
public:
    virtual ~TBasicOffset() = default;
    TBasicOffset(const TBasicOffset&) = delete;
    TBasicOffset& operator=(const TBasicOffset&) = delete;

    virtual void Clear() = 0;

    // The list that holds the record, or null for an unowned record.
    TOffsetData* OwnerList() const { return FOwnerList; }

    EOffsetDataChanged OnChange;
    EOffsetDataChanged OnActiveChange;
    // True: the getters and setters use the virtual machine's values; false: the real machine's.
    bool VROffsets = false;

protected:
    TBasicOffset() = default;
    // Fires OnChange with the record's position in its list (0 for an unowned record).
    void Changed();

private:
    friend class TOffsetData;
    TOffsetData* FOwnerList = nullptr;
};

// One tool: its shape and a tool-length offset for each machine (millimetres, angle in degrees).
class TToolData : public TBasicOffset {
public:
    TToolData() { TToolData::Clear(); }

    // Both Z offsets 0 (no event), sizes 0, angle 30, ctUnknown, no description (through the setters).
    void Clear() override;

    // A stored type outside the enumeration reads, and is stored, as ctUnknown.
    TCutterTypes ToolType() const;
    void SetToolType(TCutterTypes Value);
    double Length() const { return FLength; }
    void SetLength(double Value);
    double Diameter() const { return FDiameter; }
    void SetDiameter(double Value);
    double FluteLength() const { return FFluteLength; }
    void SetFluteLength(double Value);
    const std::string& Description() const { return FDescription; }
    void SetDescription(const std::string& Value);
    double ToolAngle() const { return FToolAngle; }
    void SetAngle(double Value);

    // The tool-length offset of the machine VROffsets chooses; the setter fires OnChange.
    double ZOffset() const { return VROffsets ? ZOffsetVR : ZOffsetReal; }
    void SetZOffset(double Value);

    // Copies both Z offsets directly, then length, diameter, flute length, type, description and
    // angle through the setters (six OnChange events). Nothing for a null source.
    void CopyFrom(const TToolData* Source);
    // Exchanges every field of the two tools, the Z offsets directly, the rest through the setters.
    void SwapFrom(TToolData* Source);

    double ZOffsetReal = 0;
    double ZOffsetVR = 0;

private:
    int32_t FToolType = ctUnknown;
    double FLength = 0;
    double FDiameter = 0;
    double FFluteLength = 0;
    std::string FDescription;
    double FToolAngle = 30;
};

// One work offset: the position from machine home to the workpiece datum for each machine (mm).
class TWorkOffsetData : public TBasicOffset {
public:
    TWorkOffsetData() { TWorkOffsetData::Clear(); }

    void Clear() override;

    // The value of the machine VROffsets chooses; each setter fires OnChange.
    double OffsetX() const { return VROffsets ? XVR : XReal; }
    double OffsetY() const { return VROffsets ? YVR : YReal; }
    double OffsetZ() const { return VROffsets ? ZVR : ZReal; }
    void SetOffsetX(double Value);
    void SetOffsetY(double Value);
    void SetOffsetZ(double Value);

    // Copy and exchange the six values and the description (the exchange also the real/virtual
    // flag); neither fires anything.
    void CopyFrom(const TWorkOffsetData* Source);
    void SwapFrom(TWorkOffsetData* Source);

    double XReal = 0, YReal = 0, ZReal = 0;
    double XVR = 0, YVR = 0, ZVR = 0;
    std::string Description;
};

// ---- List bases ----------------------------------------------------------------------------------

// Owned items at positions 1..Count with a current position and a file name; what both list kinds
// below share.
template <class Item> class TPositionList {
public:
    virtual ~TPositionList() = default;
    TPositionList(const TPositionList&) = delete;
    TPositionList& operator=(const TPositionList&) = delete;

    // Appends one new item (each list says what it carries over).
    virtual void AddItem() = 0;
    // Removes and frees the item at the 1-based position (each list says what it ignores).
    virtual void DestroyItem(int32_t Index) = 0;

    int32_t Count() const { return static_cast<int32_t>(FList.size()); }
    // Grows with AddItem or shrinks from the end with DestroyItem; nothing when count changes are
    // not allowed.
    void SetCount(int32_t N);
    // DestroyItem for every position from the last down to 1.
    void ClearList();

    int32_t CurrentIndex() const { return FCurrentIndex; }

    const std::string& CurrentFile() const { return FFileName; }
    void SetCurrentFile(const std::string& Name) { FFileName = Name; }

    // The 1-based position of an item of this list, 0 when the list does not hold it.
    int32_t IndexOf(const Item* Entry) const;

    bool AllowCountChange = true;
    EOffsetDataChanged OnChange;
    EOffsetDataChanged OnActiveChange;

protected:
    TPositionList() = default;

    // Takes the item into the list at the end; gives it back.
    Item* Push(std::unique_ptr<Item> Entry);
    // Frees the item at a valid 1-based position.
    void Remove(int32_t Index);
    // The item at a 1-based position, null outside 1..Count.
    Item* At(int32_t Index) const;
    // The item for a reader: below 1 the first, past the end the last; null for an empty list.
    Item* AtClamped(int32_t Index) const;
    // Clamps N to 1..Count (1 for an empty list) and makes it the current position; true when the
    // position changed. The list fires OnActiveChange itself, so that the sender is the list.
    bool MoveCurrent(int32_t N);
    // The list refilled from a section of a list file that holds Records whole records: its items go
    // (a list whose count may not change keeps them and ClearEntries clears their values), then
    // without records ApplyDefault, else the count becomes Records and ReadRecord(n) fills each
    // position n. What the tool list and the materials table read alike.
    template <class ClearFn, class DefaultFn, class ReadFn>
    void Refill(int32_t Records, ClearFn ClearEntries, DefaultFn ApplyDefault, ReadFn ReadRecord) {
        if (AllowCountChange)
            ClearList();
        else
            ClearEntries();
        if (Records == 0) {
            ApplyDefault();
            return;
        }
        SetCount(Records);
        for (int32_t n = 1; n <= Count(); ++n)
            ReadRecord(n);
    }

    int32_t FCurrentIndex = 1;
    std::string FFileName;
    std::vector<std::unique_ptr<Item>> FList;
};

// The offset records. The real/virtual choice is given to every record.
class TOffsetData : public TPositionList<TBasicOffset> {
public:
    TOffsetData() = default;

    // Appends one new record that takes the list's flag and copies of its two events.
    void AddItem() override = 0;

    // Keeps the old position in LastIndex, clamps N to 1..Count and fires OnActiveChange(list, N)
    // when the position changed.
    void SetCurrentIndex(int32_t N);
    // Puts back the position before the last SetCurrentIndex, firing nothing.
    void ToolChangeFailed() { FCurrentIndex = LastIndex; }

    bool VROffsets() const { return FVROffsets; }
    // Sets the flag in the list and in every record; fires nothing.
    void SetVROffsets(bool Flag);

    int32_t LastIndex = 1;

protected:
    // Takes the record into the list at the end, with the list's flag and events; gives it back.
    TBasicOffset* Append(std::unique_ptr<TBasicOffset> Item);

private:
    bool FVROffsets = false;
};

// Base of the items a TMorvaneList owns.
class TMorvaneItem {
public:
    virtual ~TMorvaneItem() = default;
};

// The same list without the real/virtual switch and without a previous position.
class TMorvaneList : public TPositionList<TMorvaneItem> {
public:
    TMorvaneList() = default;

    void AddItem() override {}

    // Clamps N to 1..Count and fires OnActiveChange(list, N) when the position changed.
    void SetCurrentIndex(int32_t N);

protected:
    TMorvaneItem* Append(std::unique_ptr<TMorvaneItem> Item) { return Push(std::move(Item)); }
};

// ---- The offsets and materials files --------------------------------------------------------------

namespace OffsetFiles {

// The real path of a file name given as Windows or POSIX text.
std::string RealPath(const std::string& FileName);
// True when both names lead to the same file (the case rule and links included).
bool SameFile(const std::string& A, const std::string& B);

// A real value of a list file: the default when the key is missing, empty or no number. Files
// written where the decimal separator was "," hold "12,5": a text whose only separator is one ","
// reads with it as the decimal point, so such a file keeps its values.
double ReadReal(vcl::TCustomIniFile& Ini, std::string_view Section, std::string_view Key, double Def);
// Reals are written in the general form with "." whatever the user's locale.
void WriteReal(vcl::TCustomIniFile& Ini, std::string_view Section, std::string_view Key, double Value);

// The key of one field of the record at a 1-based position: ItemKey(3, "_LENGTH") is "3_LENGTH".
std::string ItemKey(int32_t N, std::string_view Field);
// How many whole records of KeysPerRecord keys the section holds (0 when fewer keys than one).
int32_t RecordCount(vcl::TCustomIniFile& Ini, std::string_view Section, int32_t KeysPerRecord);
// Whether the file holds the list of that section whole: at least one record and no record cut
// short. A file that does not exist holds nothing to lose and counts as whole.
bool HoldsWholeList(const std::string& FileName, std::string_view Section, int32_t KeysPerRecord);
// The list's current position, kept as CURRENT_ACTIVE in the section named Section + "_CURRENT";
// 1 when missing.
int32_t ReadCurrentIndex(vcl::TCustomIniFile& Ini, const std::string& Section);
void WriteCurrentIndex(vcl::TCustomIniFile& Ini, const std::string& Section, int32_t Index);

// True when the name is the main settings INI of the running program (NetUtil's; false without one).
bool IsMainIniFile(const std::string& FileName);
// Whether a list may be saved to the file: the main INI is refused with MainIniWarning + FileName,
// a file the user cannot write with the rights warning. False after the message.
bool MaySaveListTo(const std::string& FileName, const std::string& MainIniWarning);
// Writes the INI to its file; false after a warning when that fails.
bool WriteListFile(vcl::TMemIniFile& Ini, const std::string& FileName);
// A list's section rewritten in the INI (WriteRecord(n) writes the record at each position 1..Count),
// its current position after it, and the INI written to FileName; false after a warning when that
// fails.
bool WriteListSection(vcl::TMemIniFile& Ini, const std::string& Section, int32_t Count, int32_t Current,
                      const std::function<void(int32_t)>& WriteRecord, const std::string& FileName);

} // namespace OffsetFiles
