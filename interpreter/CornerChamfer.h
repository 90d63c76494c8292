// The corner round and chamfer stage: a move carrying a corner radius (",R") or a chamfer (",C") is
// cut back at its end, the next move at its start, and a tangent arc or a straight chamfer goes
// between them. It also decides, by its own rules, which records may be blended into the next move.
#pragma once

#include "interpreter/CornerChamferGeometry.h"
#include "interpreter/LookAheadStage.h"

#include <cstdint>

class TCorner_Chamfer final : public TLookAheadStage {
public:
    TCorner_Chamfer() = default;
    ~TCorner_Chamfer() = default;

    // Pull of the next upstream record (the canned-cycle stage's output). It carries a record, unlike
    // the frame's plain request of the same name, which this stage does not use.
    const EGetCrnChmfNextNotify& OnNextNotify() const { return FPull; }
    void SetOnNextNotify(EGetCrnChmfNextNotify handler) { FPull = std::move(handler); }

    // Both limits are kept in single precision.
    float ContourAngle() const { return MaxContourAngle; }
    void SetContourAngle(double degrees) { MaxContourAngle = static_cast<float>(degrees); }
    float ContourFeed() const { return MaxContourFeed; }
    void SetContourFeed(double feed) { MaxContourFeed = static_cast<float>(feed); }

    bool Convert(const TCNC_Groups& Current) override;
    bool CanDo(TCNC_Groups& LastData, TCNC_Groups& PresentData, TCNC_Groups& NextData);
    // The window entry of the next move; reports "No Movement to start Compensation with" when none.
    bool FindNextValid(int32_t& Block);
    static bool CheckLinearBlock(const TCNC_Groups& data) { return check_linear_block(data); }
    static bool CheckArcBlock(const TCNC_Groups& data) { return check_arc_block(data); }

    const TCornerChamfer& Engine() const { return CornerChamfer; }

protected:
    bool Decide(TCNC_Groups& LastData, TCNC_Groups& PresentData, TCNC_Groups& NextData) override {
        return CanDo(LastData, PresentData, NextData);
    }

private:
    // The first produced element, run from where the tool stands, would go against its own
    // direction: a round or chamfer at its start already took more than the one at its end leaves.
    bool RunsBackwards(const TCrnChmfItem& first) const;

    TCornerChamfer CornerChamfer;
    float MaxContourFeed = 0;
    float MaxContourAngle = 0;
    int32_t FCurrentLine = 0; // the line of the record being converted, for the errors
};
