// Every stage of the interpreter wired as the control core wires them, on top of the pipeline
// harness: line parser, metric and absolute stages, optimiser, arc expansion, canned cycles, corner
// rounds and chamfers, cutter compensation and the final block calculation. For tests, benchmarks
// and the fuzz targets that run whole programs.
#pragma once

#include "interpreter/CircularExpand.h"
#include "interpreter/CornerChamfer.h"
#include "interpreter/CutterComp.h"
#include "interpreter/CycleExpand.h"
#include "interpreter/PipelineHarness.h"

#include <cstddef>
#include <string>
#include <vector>

class TFullPipeline {
public:
    TFullPipeline();
    TFullPipeline(const TFullPipeline&) = delete;
    TFullPipeline& operator=(const TFullPipeline&) = delete;

    // The machine definition's share: arcs cut into chords of at most ChordLength mm when on.
    void SetArcExpansion(bool On, double ChordLength);
    // Diameter of the current tool (the cutter compensation's radius is half of it).
    void SetToolDiameter(double Diameter) { FToolDiameter = Diameter; }

    // Runs the program text from the start and returns the finished blocks (at most MaxBlocks).
    std::vector<TCNC_data> Run(const std::string& Program, std::size_t MaxBlocks = 100000);
    const std::vector<TPipelineHarness::TError>& Errors() const { return Harness.Errors(); }

    TPipelineHarness Harness;
    TCutter_comp Comp;
    TCorner_Chamfer Corner;
    TCycleExpand Cycles;
    TCircularExpand Arcs;

private:
    double FToolDiameter = 0;
};
