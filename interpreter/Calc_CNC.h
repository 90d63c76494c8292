// The final stage: turns one modal record into one finished block, applying mirror, rotation,
// scaling and cylinder wrap and turning directives and messages into pseudo G codes.
#pragma once

#include "interpreter/Base_cnc.h"

#include <array>
#include <cstdint>

class TCalc_CNC : public TBase_cnc {
public:
    TCalc_CNC();

    // Builds one block from ops into the store; ops is changed by the mirror, rotation and scaling
    // steps. False, with the store and ops untouched, while the previous block has not been taken
    // (the store holds one block); true otherwise.
    bool Convert(TCNC_Groups& ops);
    // Delivers the next block into data, pulling a record through OnNextNotify when the store is
    // empty. A feed-mode or work-offset code on a line that also moves comes first as a block of its
    // own (feed mode, then work offset), so that the move runs in what the line selected. False at the end of
    // the program (the block of a line numbered below 0 or G -101, data holding it), when nothing could be
    // pulled, and while stopped (data untouched).
    bool Get_data(TCNC_data& data);
    // The cylinder-wrap step: the distance along the wrapped axis becomes degrees of the fourth axis.
    void DoCylinderWrap(TCNC_data& CNCData, const TCNC_Groups& CNCOps);

    // Which word drives the fourth axis: 1 A, 2 B, 3 C, anything else none.
    int32_t IVAxis = 0;

    // The control core stops and restarts the stage with the cycle.
    bool Stopped() const { return stopped; }
    void SetStopped(bool on) { stopped = on; }
    // Empties the store at the start of a cycle (a block left over from the last run is dropped).
    void ResetStore();
    int32_t StoreCount() const { return store_count; }
    bool DataThere() const { return data_there; }

    double RotCentreX() const { return FRotCentreX; }
    double RotCentreY() const { return FRotCentreY; }
    double RotAngle() const { return FRotAngle; }

    // The record's X, Y, Z, A, B, C after the previous block.
    double last_x = 0, last_y = 0, last_z = 0, last_A = 0, last_B = 0, last_C = 0;

private:
    // The steps of Convert; the inline ones are defined beside it.
    inline void SetXYZ(TCNC_data& D, const TCNC_Groups& R) const;
    inline void SetMotion(TCNC_data& D, const TCNC_Groups& R) const;
    void SetDirective(TCNC_data& D, TCNC_Groups& R) const;
    inline void SetWords(TCNC_data& D, const TCNC_Groups& R) const;
    void Transform(TCNC_data& D, TCNC_Groups& R, bool moving);
    void Mirror(TCNC_data& D, TCNC_Groups& R, int axisKind, int centreKind) const;
    void SetUpRotation(TCNC_data& D, const TCNC_Groups& R);
    void Rotate(TCNC_data& D, TCNC_Groups& R) const;
    void SetUpScaling(TCNC_data& D, const TCNC_Groups& R);
    void Scale(TCNC_data& D, TCNC_Groups& R) const;
    void AddCodeBlock(const TCNC_data& D, int32_t Code);

    std::array<TCNC_data, 2> Ldata; // [0] receives the block being built, [1] stays blank
    // The codes of the line in Ldata[0] that go out before it: FCodeCount of them from FCodeNext.
    std::array<TCNC_data, 2> FCodeBlocks;
    int32_t FCodeCount = 0;
    int32_t FCodeNext = 0;
    double FRotCentreX = 0;
    double FRotCentreY = 0;
    double FRotAngle = 0; // degrees, stored negated
    std::array<float, 3> ScaleFactor{1, 1, 1};
    std::array<float, 3> ScaleCentre{0, 0, 0};
    int32_t store_count = 0;
    bool data_there = true;
    bool stopped = false;
};
