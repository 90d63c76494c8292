// The cutter radius compensation stage (G41 tool left, G42 tool right, G40 off): offsets the programmed
// XY path by the current tool's radius, looking ahead for the move after each one, and decides for
// every record whether the machine may blend it into the next move.
#pragma once

#include "interpreter/CutterCompGeometry.h"
#include "interpreter/LookAheadStage.h"

#include <cstdint>
#include <functional>

enum TComp_type : int32_t { compOff, compLeft, compRight };
enum TComp_state : int32_t { Turn_on, Comping, Turn_off };

class TCutter_comp final : public TLookAheadStage {
public:
    // The current tool's diameter in millimetres.
    using TToolDiameterSource = std::function<double()>;

    TCutter_comp() = default;
    ~TCutter_comp() = default;

    // Pull of the next upstream record (the corner stage's output).
    const EGetCompNextNotify& OnNextCompNotify() const { return FPull; }
    void SetOnNextCompNotify(EGetCompNextNotify handler) { FPull = std::move(handler); }
    // Where the cutter radius comes from: the diameter of the current tool of the tool table. Without
    // one the diameter is 0.
    void SetMachine_Tools(TToolDiameterSource currentToolDiameter) {
        FToolDiameter = std::move(currentToolDiameter);
    }

    TComp_type CurrentComp() const { return FCurrentComp; }
    void SetCurrentComp(TComp_type comp) { FCurrentComp = comp; }
    double CompensationAmount() const { return FCompAmount; }
    void SetCompensationAmount(double amount) { FCompAmount = amount; }
    bool LookAheadOn() const { return FlookAhead; }
    void SetLookAheadOn(bool on) { FlookAhead = on; }
    double ContourAngle() const { return maxContourAngle; }
    void SetContourAngle(double degrees) { maxContourAngle = degrees; }
    double ContourFeed() const { return maxContourFeed; }
    void SetContourFeed(double feed) { maxContourFeed = feed; }
    uint8_t User_Level = 0;

    bool Convert(const TCNC_Groups& Current) override;
    // May the machine run through the joint at the end of PresentData without stopping.
    bool CanContour(TCNC_Groups& LastData, TCNC_Groups& PresentData, TCNC_Groups& NextData);
    // The window entry of the next move; false (Lblock at the entry) at a record that turns
    // compensation off, false with Lblock = LookAhead + 1 when there is no move.
    bool FindNextValid(int32_t& Lblock) const;
    // The same, passing over straight moves that stay within 0.0001 mm of (fromX, fromY) in the plane.
    bool FindNextValid(int32_t& Lblock, double fromX, double fromY) const;
    static bool check_Comp_off(const TCNC_Groups& data);

    TComp_state CompState() const { return comp_state; }
    const TCutterComp& Engine() const { return CutterComp; }

protected:
    void Received(TCNC_Groups& data) override;
    void Delivering(TCNC_Groups& data) override;
    bool Decide(TCNC_Groups& LastData, TCNC_Groups& PresentData, TCNC_Groups& NextData) override {
        return CanContour(LastData, PresentData, NextData);
    }

private:
    static void ToPlane(TCNC_Groups& data, bool into);
    bool ChordInsideCorner(const TCNC_Groups& chord) const;
    void SetUpEngine(bool compLeft);
    // Reports an arc whose offset would pass through its own centre; true when it is one.
    bool ArcTooTight(const TCompItem& item, const TCNC_Groups& record);
    void CompensateJoint(const TCNC_Groups& Current, const TCNC_Groups& Next);
    void DepartAlongArc(const TCNC_Groups& Current);
    // Passes Current on with the tool where it stands in the plane.
    void StayWhereTheToolIs(const TCNC_Groups& Current);

    TComp_type FCurrentComp = compOff;
    double FCompAmount = 0;
    bool FlookAhead = false;
    TComp_state comp_state = Turn_on;
    TComp_state LastCompState = Turn_off;
    double maxContourAngle = 0;
    double maxContourFeed = 0;
    TCutterComp CutterComp;
    TCompList FCompList; // reused for every joint
    TToolDiameterSource FToolDiameter;
};
