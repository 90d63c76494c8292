// Posting a drawing's cuts to an NC program: the post-processor set up for the drawing import, every
// ticked cut cleaned, ordered and posted pass by pass, the program written to its file.
#pragma once

#include "cam/CutTypeUnit.h"
#include "cam/PathGenerator.h"
#include "cam/PostProcForm.h"

#include <string>

struct TDrawingPostSettings {
    bool Metric = true;
    TDPoint Origin;
    TBilletDim Billet;
    double Retract = 3.0; // millimetres
    bool ConvertToArcs = true;
    std::string SourceFile;
    std::string OutputFile;
    // The dialect's post file; the wizard leaves it empty for the built-in dialect.
    std::string PostFile;
};

// Posts the ticked cuts of the list in order into Post's program and writes it to the output file.
// False with the reason, and nothing written, when a move was refused or the file cannot be written.
bool PostDrawing(TPostProc& Post, TPathGenerator& PathGen, const TCutTypeList& Cuts,
                 const TDrawingPostSettings& Settings, std::string& Error);
