#include "interpreter/Optimise.h"

#include "core/Vectors.h"
#include "interpreter/JointAngle.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// What a line does only on itself: a record that carries one of these is never dropped, since the
// next record would not repeat it.
bool CarriesOneShot(const TCNC_Groups& ops) {
    static constexpr int kOneShotGroups[] = {
        group00, // dwell, reference return, datum set and cancel, cylinder wrap
        group05, // feed mode
        group08, // tool length compensation G43, G44, G49
        group11, // scaling set-up
        group14, // work offset G54 to G59
        group16, // rotation set-up
        group_m, group_t, group_morvane,
    };
    for (int group : kOneShotGroups)
        if (ops.group_changed[group]) return true;
    // The end of the program is kept too: dropping it would pull end records for ever.
    return ops.groups[group_skip] == 1 || ops.Changed[plingPrefix] || ops.Changed[questionPrefix] ||
           ops.LineNumber < 0;
}

Vector EndPoint(const TCNC_Groups& ops) {
    return Vector{static_cast<double>(ops.Values[xPrefix]), static_cast<double>(ops.Values[yPrefix]),
                  static_cast<double>(ops.Values[zPrefix])};
}

// The distance Vector::SetVector gives from startPt to endPoint (0 below its least distance), without
// working out the direction.
double Distance(const Vector& endPoint, const Vector& startPt) {
    const double dx = endPoint.x - startPt.x;
    const double dy = endPoint.y - startPt.y;
    const double dz = endPoint.z - startPt.z;
    const double dist = std::sqrt(dx * dx + dy * dy + dz * dz);
    return dist < Vector::MinDistance ? 0 : dist;
}

} // namespace

void TOptimise::Initialise(double MinLength, double MaxAngle, double Max_X, double Max_Y, double Max_Z,
                           double Min_F) {
    Accumulator = 0;
    MinVectorLength = MinLength;
    MaxContourAngle = MaxAngle;
    Maximum_Rate_X = Max_X;
    Maximum_Rate_Y = Max_Y;
    Maximum_Rate_Z = Max_Z;
    Minimum_Rate = Min_F;
    LastFeed = NewFeed = 0;
    LastS = 0;
    LastM = LastT = LastF = -1;
}

void TOptimise::Get_data(TCNC_Groups& data) {
    if (StackCount == 0) {
        Accumulator = 0;
        LastS = 0;
        LastM = LastT = LastF = -1;
    }
    while (!stopped && StackCount < 3 && FOnNextNotify) {
        // The pull fills the free entry itself; an entry beyond the window holds nothing of use.
        TCNC_Groups& fresh = Stack(StackCount);
        PrepareRecordForDelivery(fresh);
        FOnNextNotify(this, fresh);
        if (!RecordReceived(fresh)) break; // nothing new: deliver what the window holds
        ++StackCount;
        // The first record of a run has no predecessor to be judged against; its feed is limited
        // all the same, every axis on its line counted as moving.
        if (StackCount == 1) LimitFeed(Stack(0), nullptr);
        if (StackCount == 3 && !keepblock()) {
            std::swap(FSlotOf[1], FSlotOf[2]); // the candidate is dropped, the newest takes its place
            StackCount = 2;
        }
    }
    if (StackCount == 0) return;
    data = std::move(Stack(0));
    const uint8_t delivered = FSlotOf[0]; // its slot comes round as the free entry
    FSlotOf = {FSlotOf[1], FSlotOf[2], delivered};
    --StackCount;
}

void TOptimise::LimitFeed(TCNC_Groups& candidate, const TCNC_Groups* previous) {
    auto moves = [&](int kind) {
        return previous ? candidate.Values[kind] != previous->Values[kind] : candidate.Changed[kind];
    };
    NewFeed = static_cast<double>(candidate.Values[fPrefix]);
    if (moves(zPrefix) && NewFeed > Maximum_Rate_Z) NewFeed = Maximum_Rate_Z;
    if (moves(xPrefix) && NewFeed > Maximum_Rate_X) NewFeed = Maximum_Rate_X;
    if (moves(yPrefix) && NewFeed > Maximum_Rate_Y) NewFeed = Maximum_Rate_Y;
    if (NewFeed < Minimum_Rate) NewFeed = Minimum_Rate;
    if (NewFeed != LastFeed) {
        candidate.Changed[fPrefix] = true;
        LastFeed = NewFeed;
    }
    candidate.Values[fPrefix] = NewFeed;
}

bool TOptimise::keepblock() {
    const TCNC_Groups& previous = Stack(0);
    TCNC_Groups& candidate = Stack(1);
    const TCNC_Groups& next = Stack(2);

    LimitFeed(candidate, &previous);
    if (MinVectorLength <= 0) return true;

    const Vector here = EndPoint(candidate);
    const Vector from = EndPoint(previous), to = EndPoint(next);
    const double Dist1 = Distance(from, here), Dist2 = Distance(to, here);
    // The direction change, worked out only when the distances leave the move to be judged by it.
    auto deviation = [&] {
        double angle = 0;
        if (Dist1 != 0 && Dist2 != 0) {
            Vector back, ahead;
            double d = 0;
            back.SetVector(from, here, d);
            ahead.SetVector(to, here, d);
            angle = JointAngleDegrees(back, ahead);
        }
        return std::fabs(180 - std::fabs(angle));
    };

    auto keep = [this] {
        Accumulator = 0;
        return true;
    };
    if (Dist1 > MinVectorLength || Dist2 > MinVectorLength) return keep();
    // Nothing after it moves: dropping the move would leave its end point unreached, whatever the
    // contour angle allows.
    if (Dist2 == 0) return keep();
    Accumulator += Dist1;
    if (Accumulator > MinVectorLength) return keep();
    if (deviation() > MaxContourAngle) return keep();
    if (candidate.groups[group01] != fnc_linear) return keep();
    if (CarriesOneShot(candidate)) return keep();
    if (KeepForWord(candidate)) return keep();
    return false;
}

// Keeps the record that brings a new S, M, T or F and records that one word.
bool TOptimise::KeepForWord(const TCNC_Groups& candidate) {
    const auto& v = candidate.Values;
    const struct {
        long double value;
        int32_t& last;
    } words[] = {{v[sPrefix], LastS}, {v[mCode], LastM}, {v[tPrefix], LastT}, {v[fPrefix], LastF}};
    for (const auto& w : words) {
        if (w.value != static_cast<long double>(w.last)) {
            w.last = RoundWord(w.value);
            return true;
        }
    }
    return false;
}
