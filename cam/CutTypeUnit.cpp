/*
 * Keeps the list of cuts, each with its settings, the identifiers of its entities and results, and
 * a tree of clearances. A list owns its cuts while each cut points back to its list: the
 * constructor enters the cut, the destructor takes it out through Detach, and Add moves it between
 * lists. Tool data is not stored in the cut but asked of the host through InfoProc at each call,
 * with the tool number as part of the question's code.
 */
#include "cam/CutTypeUnit.h"

#include <algorithm>

TInfoProc InfoProc;
TCutTypeList CutTypeList;

const std::array<const char*, CutTypeCount> CutTypeStr = {"None",
                                                          "Follow Cut",
                                                          "Inside Offset Cut",
                                                          "Outside Offset Cut",
                                                          "Area Clearance Cut",
                                                          "Raster Clearance Cut",
                                                          "Drill Cut"};
// Runs in the same order as the names above, so one index serves both tables; the drill entry has
// no path operation and holds opNone, like the first.
const std::array<TOpType, CutTypeCount> CutOp = {opNone,      opFollow, opInner, opOuter,
                                                 opClearance, opRaster, opNone};
// Bits 2 to 5 are set, which by position in the name table are the two offset cuts and the two
// clearance cuts.
const std::bitset<8> ClearTypes(0x3C);

const char* UnitStr(bool Metric) {
    return Metric ? "mm" : "inch";
}

TDPoint DPoint(double X, double Y) {
    return {X, Y};
}

TDRect DRect(double ALeft, double ATop, double ARight, double ABottom) {
    return {ALeft, ATop, ARight, ABottom};
}

namespace {

// The host's answer to one question, or the default when nobody answers.
double Ask(int32_t code, double byDefault) {
    // Set before the call, so a host that leaves the value alone gives the default just as a
    // missing one does. The text answer is not used here.
    double value = byDefault;
    std::string text;
    if (InfoProc) InfoProc(code, value, text);
    return value;
}

void AddUnique(std::vector<int32_t>& list, int32_t value) {
    if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

std::vector<std::unique_ptr<TClearance>> CopyTree(const std::vector<std::unique_ptr<TClearance>>& from,
                                                  TClearance* parent) {
    std::vector<std::unique_ptr<TClearance>> out;
    for (const auto& node : from) {
        auto copy = std::make_unique<TClearance>();
        // Recurses through TClearance::CopyFrom, which copies the children with the new node as
        // their parent. Each node has its own heap address, so those parent pointers stay good
        // when the owning pointer moves into the list.
        copy->CopyFrom(node.get(), parent);
        out.push_back(std::move(copy));
    }
    return out;
}

} // namespace

// ---- TClearance

void TClearance::CopyFrom(const TClearance* Source, TClearance* AParent) {
    if (!Source) return;
    FArea = Source->FArea;
    Entity = Source->Entity;
    // The parent comes from the caller, as the source's own parent belongs to the tree being
    // copied.
    Parent = AParent;
    Children = CopyTree(Source->Children, this);
}

// Counts the steps up to the top: 0 for a node without a parent, 1 for its children, 2 for theirs.
// Nothing is stored, so a node that is moved needs only its Parent set right.
int32_t TClearance::Level() const {
    int32_t level = 0;
    for (const TClearance* p = Parent; p; p = p->Parent)
        ++level;
    return level;
}

// ---- TCutTypeObj

TCutTypeObj::TCutTypeObj(TCutTypeList* AOwnerList, TCutType ACutType) : FCutType(ACutType) {
    // From here the list owns the object and will delete it, so a cut given a list must be created
    // with new.
    if (AOwnerList) AOwnerList->Add(this);
}

TCutTypeObj::~TCutTypeObj() {
    if (FOwnerList) FOwnerList->Detach(this);
}

void TCutTypeObj::Clear() {
    ClearPartial();
    FToolNo = 1;
    FDepthCut = 1.0;
    FRasterAngle = 0;
}

// Tool number, cut depth and raster angle are left as they are; Clear resets those as well.
void TCutTypeObj::ClearPartial() {
    FCutType = ctNone;
    FSelected = true;
    FEntityList.clear();
    ClearListClear();
    FDescription.clear();
    FLayer = 0;
}

// The owner list is not copied, so the target keeps its place in its own list. The clearance tree
// is copied node by node, which leaves the two cuts free to be re-arranged separately.
void TCutTypeObj::CopyFrom(const TCutTypeObj* Source) {
    if (!Source || Source == this) return;
    FCutType = Source->FCutType;
    FSelected = Source->FSelected;
    FDescription = Source->FDescription;
    FDepthCut = Source->FDepthCut;
    FToolNo = Source->FToolNo;
    FStepOver = Source->FStepOver;
    FRasterAngle = Source->FRasterAngle;
    FEntityList = Source->FEntityList;
    FClearList = CopyTree(Source->FClearList, nullptr);
    FResultList = Source->FResultList;
    FLayer = Source->FLayer;
}

int32_t TCutTypeObj::GetEntity(int32_t Index) const {
    // An index out of range reads as 0, and the setter ignores it, so callers need not check the
    // bounds first.
    return Index >= 0 && Index < GetEntityCount() ? FEntityList[static_cast<size_t>(Index)] : 0;
}

void TCutTypeObj::SetEntity(int32_t Index, int32_t Value) {
    if (Index >= 0 && Index < GetEntityCount()) FEntityList[static_cast<size_t>(Index)] = Value;
}

TClearance* TCutTypeObj::GetClearance(int32_t Index) const {
    return Index >= 0 && Index < GetClearanceCount() ? FClearList[static_cast<size_t>(Index)].get() : nullptr;
}

int32_t TCutTypeObj::GetResult(int32_t Index) const {
    return Index >= 0 && Index < GetResultCount() ? FResultList[static_cast<size_t>(Index)] : 0;
}

void TCutTypeObj::SetResult(int32_t Index, int32_t Value) {
    if (Index >= 0 && Index < GetResultCount()) FResultList[static_cast<size_t>(Index)] = Value;
}

void TCutTypeObj::AddEntity(int32_t Entity) {
    AddUnique(FEntityList, Entity);
}

void TCutTypeObj::AddClearance(std::unique_ptr<TClearance> AClearance) {
    if (!AClearance) return;
    for (const auto& c : FClearList)
        if (c.get() == AClearance.get()) return;
    FClearList.push_back(std::move(AClearance));
}

void TCutTypeObj::AddResult(int32_t Result) {
    AddUnique(FResultList, Result);
}

// Later entities move down one index. The clearance tree is not touched, so a node for this entity
// stays until the tree itself is changed.
bool TCutTypeObj::DeleteEntity(int32_t Entity) {
    const auto it = std::find(FEntityList.begin(), FEntityList.end(), Entity);
    if (it == FEntityList.end()) return false;
    FEntityList.erase(it);
    return true;
}

int32_t TCutTypeObj::GetIndex() const {
    return FOwnerList ? FOwnerList->IndexOf(this) : -1;
}

double TCutTypeObj::GetToolRadius() const {
    // The host is asked for a diameter: for tool 3 the code is 1003, and an answer of 6 gives a
    // radius of 3. Each kind of question has its own thousand, so tool numbers must stay below
    // 1000 to keep out of the next one.
    return Ask(1000 + FToolNo, 0) / 2;
}

double TCutTypeObj::GetStepDown() const {
    return Ask(2000 + FToolNo, 0.1);
}

double TCutTypeObj::GetStepDownPercent() const {
    // One setting for all tools, so no tool number is added. Answers above 100 are cut to 100;
    // there is no lower bound.
    return std::min(Ask(9000, 100), 100.0);
}

double TCutTypeObj::GetFeed() const {
    return Ask(3000 + FToolNo, 1000);
}

double TCutTypeObj::GetSpeed() const {
    return Ask(4000 + FToolNo, 1000);
}

// ---- TCutTypeList

TCutTypeObj* TCutTypeList::Add(TCutType CutType) {
    return new TCutTypeObj(this, CutType); // the list holds it from here on
}

int32_t TCutTypeList::Add(TCutTypeObj* CutTypeObj) {
    if (!CutTypeObj) return -1;
    if (const int32_t i = IndexOf(CutTypeObj); i >= 0) return i;
    // The old list must let go before this one takes hold, or two owners would delete the same
    // cut. Detach also clears FOwnerList, so the new owner is set after it.
    if (CutTypeObj->FOwnerList) CutTypeObj->FOwnerList->Detach(CutTypeObj);
    CutTypeObj->FOwnerList = this;
    FItems.emplace_back(CutTypeObj);
    return Count() - 1;
}

void TCutTypeList::Exchange(int32_t A, int32_t B) {
    if (A < 0 || B < 0 || A >= Count() || B >= Count()) return;
    // Only the owning pointers change places; the cuts stay where they are in memory, so pointers
    // to them remain good while their indices change.
    std::swap(FItems[static_cast<size_t>(A)], FItems[static_cast<size_t>(B)]);
}

void TCutTypeList::Delete(TCutTypeObj* CutTypeObj) {
    if (IndexOf(CutTypeObj) >= 0) delete CutTypeObj; // its destructor takes it out of the list
}

void TCutTypeList::Clear() {
    // Each delete runs the cut's destructor, whose Detach removes the entry, and that is what
    // shortens the list and ends the loop. Working from the back means no other entries have to
    // shift.
    while (!FItems.empty())
        delete FItems.back().get();
}

TCutTypeObj* TCutTypeList::GetItem(int32_t Index) const {
    return Index >= 0 && Index < Count() ? FItems[static_cast<size_t>(Index)].get() : nullptr;
}

void TCutTypeList::SetItem(int32_t Index, const TCutTypeObj* Value) {
    // Copies the contents into the cut already there, so pointers to it stay good and Value
    // remains the caller's. A null Value or a bad index changes nothing.
    if (TCutTypeObj* item = GetItem(Index)) item->CopyFrom(Value);
}

int32_t TCutTypeList::IndexOf(const TCutTypeObj* CutTypeObj) const {
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == CutTypeObj) return static_cast<int32_t>(i);
    return -1;
}

void TCutTypeList::Detach(TCutTypeObj* CutTypeObj) {
    const int32_t i = IndexOf(CutTypeObj);
    if (i < 0) return;
    // Ownership is given up before the entry is erased; otherwise the erase would delete the cut,
    // which may already be in its destructor. Clearing FOwnerList afterwards keeps a later
    // destruction from coming back to this list.
    FItems[static_cast<size_t>(i)].release();
    FItems.erase(FItems.begin() + i);
    CutTypeObj->FOwnerList = nullptr;
}
