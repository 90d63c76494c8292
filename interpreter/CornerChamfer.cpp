#include "interpreter/CornerChamfer.h"

#include <cmath>

namespace {

constexpr const char* CornerError = "Chamfer or Corner R Error";
// A round or chamfer joins its move to the next one; without a next move there is nothing to join.
constexpr const char* NoNextMove = "No move follows the chamfer or corner R";

} // namespace

bool TCorner_Chamfer::FindNextValid(int32_t& Block) {
    Block = lookAheadCount + 1;
    for (int32_t i = 1; i <= lookAheadCount; ++i) {
        if (check_linear_block(LookAheadData[i]) || check_arc_block(LookAheadData[i])) {
            Block = i;
            return true;
        }
    }
    RaiseError(FCurrentLine, CornerError, NoNextMove);
    return false;
}

bool TCorner_Chamfer::CanDo(TCNC_Groups& LastData, TCNC_Groups& PresentData, TCNC_Groups& NextData) {
    // The first stage to measure the joints: cutter compensation after it finds them remembered.
    const TJoint joint = MeasureJoint(LastData, PresentData, NextData, true);
    const bool ZMoveInOrOutOfArc = ZMoveAtArc(PresentData, NextData);

    if (TurboMode()) {
        ApplyTurboCeiling(PresentData, MaxContourFeed);
        ApplyTurboCeiling(NextData, MaxContourFeed);
    }

    // A move too short to have a direction does not turn the path; a real reversal does.
    const bool deflectionOK = joint.angle < MaxContourAngle || FControlType == 7 || FControlType == 8 ||
                              (joint.angle == 180 && joint.Degenerate);
    // The word tests last: they cost the most and most joints are settled before them.
    const bool result = deflectionOK && !ZMoveInOrOutOfArc && !NextData.Changed[fPrefix] &&
                        !NextData.Changed[sPrefix] && !NextData.Changed[mCode] &&
                        GCodeIn(NextData, fnc_linear, fnc_counterClockwise) &&
                        GCodeIn(PresentData, fnc_linear, fnc_counterClockwise);

    StoreJoint(joint, PresentData, NextData);
    return result;
}

bool TCorner_Chamfer::Convert(const TCNC_Groups& Current) {
    FCurrentLine = Current.LineNumber;
    const bool wanted = Current.Chamfer > 0 || Current.CornerR > 0;
    const bool isMove = check_linear_block(Current) || check_arc_block(Current);
    int32_t Block = 0;
    if (!wanted || !isMove || !FindNextValid(Block) || Block > lookAheadCount) {
        DoNoComp(Current);
        return true;
    }

    TCrnChmfItem C1(Current, LastX, LastY);
    TCrnChmfItem C2(LookAheadData[Block], Current.Values[xPrefix], Current.Values[yPrefix]);
    // Positions in the records are millimetres whatever the program's units, so are the tolerances.
    CornerChamfer.SetUnits(Metric);
    CornerChamfer.Corner = Current.CornerR > 0 && Current.Chamfer == 0;
    CornerChamfer.Amount = static_cast<float>(CornerChamfer.Corner ? Current.CornerR : Current.Chamfer);

    TCrnChmfList list;
    CornerChamfer.GetCornerChamfer(C1, C2, list);
    if (CornerChamfer.error != TCornerChamfer::NoError) {
        RaiseError(Current.LineNumber, CornerError, CornerChamfer.error);
        return true;
    }
    if (RunsBackwards(*list.front())) {
        RaiseError(Current.LineNumber, CornerError, TCornerChamfer::TooShortError);
        return true;
    }
    for (std::size_t k = 0; k + 1 < list.size(); ++k) {
        AddToStore(Current);
        list[k]->GetGroups(Stored_data.back(), LastoffsetX, LastoffsetY);
        LastoffsetX = list[k]->EndV.X;
        LastoffsetY = list[k]->EndV.Y;
    }
    LastoffsetX = list.back()->StartV.X;
    LastoffsetY = list.back()->StartV.Y;
    TakeProgrammedEnd(Current);
    return true;
}

bool TCorner_Chamfer::RunsBackwards(const TCrnChmfItem& first) const {
    const TVector4f tool = PlanePoint(LastoffsetX, LastoffsetY);
    if (CornerChamfer.CompareV(tool, first.EndV)) return false; // the two pieces just meet
    if (!first.Arc) {
        const TVector4f remaining = first.EndV - tool;
        const TVector4f dir = first.LineVector();
        return remaining.X * dir.X + remaining.Y * dir.Y < 0;
    }
    // On the arc the tool has to stand between the programmed start and the new end.
    const float fromTool = std::fabs(first.GetArcAngle(tool.X, tool.Y));
    return fromTool > first.GetAngleOfArc() + 0.001f;
}
