// TEdgeCAMInput: the program source that runs an EdgeCAM simulation file (".SIM"), handing the core
// one stored block per record or tool-path move, with its "EdgeCAM Input" window.
#pragma once

#include "core/BasicInput.h"
#include "interpreter/EdgeCAMSim.h"

#include <QPointer>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "interpreter/EdgeCamForm.h"

// A record that fails to read during a run stops the run: the block handed out is an end of program
// and a message names the record type and its byte position. The window exists only in a program
// with widgets; the header lines, tool rows and status text are kept here either way.
class TEdgeCAMInput : public TBasicInput {
public:
    explicit TEdgeCAMInput(QWidget* AOwner);
    ~TEdgeCAMInput() override;

    // An empty file part asks with the open dialog. False (silently) for another extension, a file
    // that cannot be read, one that fails to read before its first tool path, or one without any.
    bool LoadFile(std::string& FileName) override;
    void Rewind() override;
    bool GetNextBlock(TCNC_dataF& Block) override;
    TInputPos GetInputPos() override;

    void Clear();
    bool LoadStream(const std::string& FileName);
    bool ReadHeaderInfo();
    static void ToEdgeCAMData(const TCNC_dataF& Block, TCNC_EdgeCAM& Data);
    static void FromEdgeCAMData(const TCNC_EdgeCAM& Data, TCNC_dataF& Block);

    struct TToolRow {
        std::string ToolNo, ToolType, Diameter, Length;
    };
    const std::vector<std::string>& HeaderLines() const { return FHeaderLines; }
    const std::vector<TToolRow>& ToolRows() const { return FToolRows; }
    const std::string& StatusText() const { return FStatusText; }
    const std::string& Caption() const { return FCaption; }
    const std::string& FileName() const { return FCNCFilename; }
    TEdgeCamForm* Form() const { return EdgeCamForm; }

private:
    void ResetWindow();
    void ShowProgress();
    // The record read, or failing to read, from the file.
    bool ReadRecord(bool& Refused);
    bool CloseProgram(TCNC_dataF& Block);
    bool StopOnFault(int16_t Type, uint64_t Position, TCNC_dataF& Block);

    std::string FCNCFilename;
    std::unique_ptr<TSimFiler> SimFiler;
    std::unique_ptr<TCNCFiler> CNCFiler;
    std::unique_ptr<TSimulationToolPath> SimulationToolpath;
    QPointer<TEdgeCamForm> EdgeCamForm;
    bool FFailed = false;
    bool FToolPathRead = false;
    std::vector<std::string> FHeaderLines;
    std::vector<TToolRow> FToolRows;
    std::string FStatusText;
    std::string FCaption = "EdgeCAM Input";
};
