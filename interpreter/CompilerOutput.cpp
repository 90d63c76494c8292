/*
 * Appends the blocks of a run to a file as raw bytes and asks for the next one after each. Execute
 * tells a new run from a resumed one and picks the file; Do_It writes until the end block or a
 * write error closes it.
 */
#include "interpreter/CompilerOutput.h"

TCompilerOutput::TCompilerOutput() = default;

TCompilerOutput::~TCompilerOutput() {
    CloseFile();
}

bool TCompilerOutput::Initialise() {
    TBasicOutput::Initialise();
    return true;
}

void TCompilerOutput::Execute() {
    const bool resumed = FRunOpen && !stopped;
    if (!resumed) {
        CloseFile();
        // Set before the dialog, so a run whose dialog was cancelled still counts as begun and
        // does not ask again after a pause.
        FRunOpen = true;
        if (ChooseOutputFile("XNC Folder", "XNC", CompiledFileFilter)) OpenFile();
    }
    stopped = false;
    TBasicOutput::Execute();
}

void TCompilerOutput::Do_It(TCNC_data Data) {
    if (outStream) {
        StoreCNCData(Data, DataF);
        const TCNC_dataF::Bytes bytes = DataF.ToBytes();
        outStream->write(reinterpret_cast<const char*>(bytes.data()),
                         static_cast<std::streamsize>(bytes.size()));
        outStream->flush();
        if (!*outStream) {
            // Closed before the error is raised, so later blocks of the run skip the writing.
            CloseFile();
            RaiseError("Compiled File Error", "Could not write to the compiled file: " + NCFileName);
        }
    }
    // The end block has been written above like any other; no further block is requested after it.
    if (Data.G == EndOfFile) {
        CloseFile();
        FRunOpen = false;
        return;
    }
    if (!stopped) PostNextBlock();
}

void TCompilerOutput::PostNextBlock() {
    ReportBlockDone(oCompiled);
}

void TCompilerOutput::OpenFile() {
    auto stream = std::make_unique<std::ofstream>(NCFileName, std::ios::binary | std::ios::trunc);
    if (!stream->is_open()) {
        RaiseError("Compiled File Error", "Could not create the compiled file: " + NCFileName);
        return;
    }
    outStream = std::move(stream);
}

void TCompilerOutput::CloseFile() {
    outStream.reset();
}
