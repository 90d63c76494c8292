// TCompilerOutput: the output that records a run as a compiled-block file (".XNC"): one 120-byte
// stored block per block handed out, in order, and a G -101 record when the run reaches the end.
#pragma once

#include "interpreter/BasicOutput.h"

#include <fstream>
#include <memory>

inline constexpr const char* CompiledFileFilter = "Morvane Compiled File (*.XNC)|*.XNC|All Files (*.*)|*.*";

// The file is a plain sequence of records (TCNC_dataF::ToBytes) with no header or count. Blocks are
// stored, never dispatched: dwells, tool changes and M codes take no time while recording.
//
// A run asks for its file at Execute. Execute again after a pause (the output not stopped meanwhile)
// goes on writing into the same file; after a stop it asks for a new one. A cancelled dialog or a file
// that cannot be created leaves the run going without a recording. Each record is on disk as soon as
// Do_It returns; the end-of-program record closes the file.
class TCompilerOutput : public TBasicOutput {
public:
    TCompilerOutput();
    ~TCompilerOutput() override;

    bool Initialise() override;
    void Do_It(TCNC_data Data) override;
    void Execute() override;
    void PostNextBlock() override;

    // True while a file is open for this run.
    bool Recording() const { return outStream != nullptr; }

    std::unique_ptr<std::ofstream> outStream;
    TCNC_dataF DataF; // the record being assembled

private:
    void OpenFile();
    void CloseFile();

    // Execute has begun a run that no stop or end of program has finished yet.
    bool FRunOpen = false;
};
