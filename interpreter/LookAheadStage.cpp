#include "interpreter/LookAheadStage.h"

#include "core/Vectors.h"

#include <algorithm>
#include <cmath>

void TLookAheadStage::SetLookAheadCount(int32_t n) {
    lookAheadCount = std::max(n, MinLookAhead);
    LookAheadData.Resize(lookAheadCount);
    FNoContourBelow = 0;
}

void TLookAheadStage::RemoveFromStore(TCNC_Groups& data) {
    if (Stored_data.empty()) return;
    Stored_data.pop_front(data);
}

bool TLookAheadStage::check_linear_block(const TCNC_Groups& data) {
    const int32_t motion = data.groups[group01];
    return (data.Changed[xPrefix] || data.Changed[yPrefix]) &&
           (motion == fnc_fastTraverse || motion == fnc_linear);
}

bool TLookAheadStage::check_arc_block(const TCNC_Groups& data) {
    const int32_t motion = data.groups[group01];
    return (data.Changed[xPrefix] || data.Changed[yPrefix] || data.Changed[arcRadius]) &&
           (motion == fnc_clockwise || motion == fnc_counterClockwise);
}

void TLookAheadStage::Pull(TRecordHolder& Data) {
    // Upstream delivers a whole record or nothing; only an entry left empty needs clearing.
    PrepareRecordForDelivery(*Data);
    if (FTake)
        FTake(this, Data);
    else
        FPull(this, *Data);
    if (RecordReceived(*Data))
        Received(*Data);
    else
        PrepareFreshRecord(*Data);
}

void TLookAheadStage::Get_data(TCNC_Groups& Data) {
    if (stopped) return;
    // Every path of the delivery leaves in the holder what it would leave in Data, whatever the
    // holder held before, except the first request of a stage without upstream: that converts the
    // caller's own record.
    if (!started && !HasUpstream()) *FOutside = Data;
    Deliver(FOutside);
    Data = std::move(*FOutside);
}

void TLookAheadStage::Deliver(TRecordHolder& Data) {
    auto& W = LookAheadData;
    const int32_t n = lookAheadCount;
    // A new run: whatever a stopped run left behind is not delivered.
    if (!started) Stored_data.clear();
    while (Stored_data.empty() && !stopped) {
        if (!started) {
            started = true;
            if (HasUpstream()) {
                Pull(Data);
                if (!RecordReceived(*Data)) {
                    started = false;
                    return;
                }
                for (int32_t i = 1; i <= n; ++i)
                    Pull(W.Holder(i));
            }
            FNoContourBelow = 0;
            for (int32_t i = 3; i <= n; ++i)
                ApplyDecision(i - 1, Decide(W[i - 2], W[i - 1], W[i]));
        } else {
            // The window turns by one: entry 1's record goes out in Data, and the record Data held
            // comes round as entry n, to be pulled into.
            std::swap(Data, W.Holder(1));
            W.Advance();
            if (FNoContourBelow > 0) --FNoContourBelow;
            ApplyDecision(n - 2, Decide(W[n - 3], W[n - 2], W[n - 1]));
            if (HasUpstream())
                Pull(W.Holder(n));
            else
                W[n] = W[n - 1]; // without upstream the newest entry stays as it was
        }
        // An entry upstream never filled (the cycle stopped meanwhile) is nothing to pass on.
        if (!RecordReceived(*Data)) return;
        FConverting = Data.get();
        FPassedInPlace = false;
        Convert(*Data);
        FConverting = nullptr;
        if (FPassedInPlace) {
            Delivering(*Data);
            return;
        }
    }
    if (Stored_data.empty()) return;
    Stored_data.pop_front(Data);
    Delivering(*Data);
}

void TLookAheadStage::ApplyDecision(int32_t entry, bool canContour) {
    if (canContour) {
        LookAheadData[entry].contour = true;
        FNoContourBelow = std::min(FNoContourBelow, entry - 1);
        return;
    }
    for (int32_t k = entry; k > FNoContourBelow; --k)
        LookAheadData[k].contour = false;
    FNoContourBelow = std::max(FNoContourBelow, entry);
}

TLookAheadStage::TJoint TLookAheadStage::MeasureJoint(const TCNC_Groups& LastData,
                                                      const TCNC_Groups& PresentData,
                                                      const TCNC_Groups& NextData, bool NotMeasuredBefore) {
    const auto isArc = [](const TCNC_Groups& r) {
        return r.groups[group01] == fnc_clockwise || r.groups[group01] == fnc_counterClockwise;
    };
    const bool PresentIsArc = isArc(PresentData);
    const bool NextIsArc = isArc(NextData);
    // For an arc the radial from its centre stands in for the direction: 90 degrees means tangent.
    const TCNC_Groups& behind = PresentIsArc ? PresentData : LastData;
    const int bx = PresentIsArc ? iprefix : xPrefix, by = PresentIsArc ? jPrefix : yPrefix;
    const int nx = NextIsArc ? iprefix : xPrefix, ny = NextIsArc ? jPrefix : yPrefix;
    TJointInput in;
    in.L.x = static_cast<double>(behind.Values[bx]);
    in.L.y = static_cast<double>(behind.Values[by]);
    in.L.z = static_cast<double>(behind.Values[zPrefix]);
    in.P.x = static_cast<double>(PresentData.Values[xPrefix]);
    in.P.y = static_cast<double>(PresentData.Values[yPrefix]);
    in.P.z = static_cast<double>(PresentData.Values[zPrefix]);
    in.N.x = static_cast<double>(NextData.Values[nx]);
    in.N.y = static_cast<double>(NextData.Values[ny]);
    in.N.z = static_cast<double>(NextData.Values[zPrefix]);
    in.arcs = (PresentIsArc ? TJointInput::PresentIsArc : 0) | (NextIsArc ? TJointInput::NextIsArc : 0);

    return NotMeasuredBefore ? MeasureNewJointAt(in) : MeasureJointAt(in);
}

void TLookAheadStage::StoreJoint(const TJoint& joint, TCNC_Groups& PresentData, TCNC_Groups& NextData) {
    PresentData.vectorLength = joint.dist1;
    NextData.vectorLength = joint.dist2;
    PresentData.Angle = joint.angle;
}

bool TLookAheadStage::ZMoveAtArc(const TCNC_Groups& PresentData, const TCNC_Groups& NextData) {
    const auto isArc = [](const TCNC_Groups& r) {
        return r.groups[group01] == fnc_clockwise || r.groups[group01] == fnc_counterClockwise;
    };
    return (PresentData.Changed[zPrefix] && isArc(NextData)) ||
           (isArc(PresentData) && NextData.Changed[zPrefix]);
}

TCNC_Groups& TLookAheadStage::PassOnStored(const TCNC_Groups& Current) {
    AddToStore(Current);
    return Stored_data.back();
}
