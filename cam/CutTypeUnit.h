// The drawing-import wizard's data: the cuts the user builds (type, tool, depth, entities, nesting tree
// of contours, generated paths), the host's question callback and the fixed cut-type tables.
#pragma once

#include "cam/DxfCAMEntry.h"
#include "cam/PathGenerator.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct TDPoint {
    double X = 0, Y = 0;
};
TDPoint DPoint(double X, double Y);

struct TDRect {
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
    TDPoint TopLeft() const { return {Left, Top}; }
    TDPoint BottomRight() const { return {Right, Bottom}; }
};
TDRect DRect(double ALeft, double ATop, double ARight, double ABottom);

struct TBilletDim {
    double Width = 0, Depth = 0, Height = 0;
};

// The host's callback while a wizard runs; cuts ask it their tool and material questions.
extern TInfoProc InfoProc;

enum TCutType : int32_t { ctNone, ctFollow, ctOffInside, ctOffOutside, ctAreaClear, ctRasterClear, ctDrill };
inline constexpr int32_t CutTypeCount = 7;

extern const std::array<const char*, CutTypeCount> CutTypeStr;
extern const std::array<TOpType, CutTypeCount> CutOp;
// Cut types whose entities are arranged in a nesting tree.
extern const std::bitset<8> ClearTypes;
// The unit word after lengths: "mm" when metric, "inch" otherwise.
const char* UnitStr(bool Metric);

// One contour of a cut's nesting tree; it owns the contours directly inside it.
class TClearance {
public:
    explicit TClearance(int32_t aEntity = 0) : Entity(aEntity) {}
    TClearance(const TClearance&) = delete;
    TClearance& operator=(const TClearance&) = delete;

    double FArea = 0;
    int32_t Entity = 0;
    TClearance* Parent = nullptr;
    std::vector<std::unique_ptr<TClearance>> Children;

    void Clear() { Children.clear(); }
    // Area and entity of Source, the given parent, and deep copies of Source's children.
    void CopyFrom(const TClearance* Source, TClearance* AParent);
    // Number of parents above this node.
    int32_t Level() const;
};

class TCutTypeList;

// One cut.
class TCutTypeObj {
public:
    // Appends itself to AOwnerList when one is given.
    TCutTypeObj(TCutTypeList* AOwnerList, TCutType ACutType);
    // Leaves its owner list.
    ~TCutTypeObj();
    TCutTypeObj(const TCutTypeObj&) = delete;
    TCutTypeObj& operator=(const TCutTypeObj&) = delete;

    bool FSelected = true;
    TCutType FCutType = ctNone;
    std::string FDescription;
    double FDepthCut = 1.0;
    int32_t FToolNo = 1;
    std::vector<int32_t> FEntityList;
    std::vector<std::unique_ptr<TClearance>> FClearList;
    std::vector<int32_t> FResultList;
    TCutTypeList* FOwnerList = nullptr;
    int32_t FLayer = 0;
    double FStepOver = 0;
    int32_t FRasterAngle = 0;

    void Clear();
    void ClearPartial();
    void ClearListClear() { FClearList.clear(); }
    void CopyFrom(const TCutTypeObj* Source);

    int32_t GetEntity(int32_t Index) const;
    void SetEntity(int32_t Index, int32_t Value);
    TClearance* GetClearance(int32_t Index) const;
    int32_t GetResult(int32_t Index) const;
    void SetResult(int32_t Index, int32_t Value);
    int32_t GetEntityCount() const { return static_cast<int32_t>(FEntityList.size()); }
    int32_t GetClearanceCount() const { return static_cast<int32_t>(FClearList.size()); }
    int32_t GetResultCount() const { return static_cast<int32_t>(FResultList.size()); }
    void AddEntity(int32_t Entity);
    void AddClearance(std::unique_ptr<TClearance> AClearance);
    void AddResult(int32_t Result);
    bool DeleteEntity(int32_t Entity);
    std::string GetName() const { return CutTypeStr[static_cast<size_t>(FCutType)]; }
    int32_t GetIndex() const;

    // Asked of the host through InfoProc; the default stands when nobody answers.
    double GetToolRadius() const;
    double GetStepDown() const;
    double GetStepDownPercent() const;
    double GetFeed() const;
    double GetSpeed() const;
};

// The cuts in posting order; the list owns them.
class TCutTypeList {
public:
    TCutTypeList() = default;
    ~TCutTypeList() { Clear(); }
    TCutTypeList(const TCutTypeList&) = delete;
    TCutTypeList& operator=(const TCutTypeList&) = delete;

    TCutTypeObj* Add(TCutType CutType);
    int32_t Add(TCutTypeObj* CutTypeObj);
    void Delete(TCutTypeObj* CutTypeObj);
    // Swaps two cuts in the posting order.
    void Exchange(int32_t A, int32_t B);
    // Frees every cut, last to first.
    void Clear();
    int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
    TCutTypeObj* GetItem(int32_t Index) const;
    void SetItem(int32_t Index, const TCutTypeObj* Value);
    int32_t IndexOf(const TCutTypeObj* CutTypeObj) const;

private:
    friend class TCutTypeObj;
    // Gives up ownership of a cut that is being freed.
    void Detach(TCutTypeObj* CutTypeObj);
    std::vector<std::unique_ptr<TCutTypeObj>> FItems;
};

// The cuts of the running wizard, for the whole run of the program.
extern TCutTypeList CutTypeList;
