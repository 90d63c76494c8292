/*
 * Turns an EdgeCAM simulation file into blocks for the core, one per GetNextBlock call. Loading
 * opens the file and reads ahead in PreParse mode until a tool path is met; that moves the file
 * position, so a run from the top needs Rewind first. Records and moves write into the state held
 * by CNCFiler, and GetNextBlock copies that state into the caller's block, so words persist from
 * one block to the next. A failed read sets FFailed, which blocks further reading until Clear.
 * Window updates are optional, while the texts behind them are kept in members.
 */
#include "interpreter/EdgeCAMInput.h"

#include "core/DOpenPicDlg.h"
#include "core/NetUtils.h"
#include "interpreter/EdgeCamForm.h"
#include "platform/app/Dialogs.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/Strings.h"
#include "platform/win/WinPaths.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The cast also gives null when no application object exists, so a console program or a bare test
// gets no window.
bool HaveWidgets() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

// Works in both directions because the two block types use the same member names. A word added to
// both types must be added here too, or it is lost in ToEdgeCAMData and FromEdgeCAMData.
template <class From, class To> void CopyWords(const From& A, To& B) {
    B.S = A.S, B.M = A.M, B.T = A.T, B.G = A.G, B.H = A.H;
    B.F = A.F, B.X = A.X, B.Y = A.Y, B.Z = A.Z, B.I = A.I, B.J = A.J, B.K = A.K;
    B.R = A.R, B.A = A.A, B.V = A.V, B.angle = A.angle;
    B.Contour = A.Contour, B.Skip = A.Skip;
}

} // namespace

TEdgeCAMInput::TEdgeCAMInput(QWidget* AOwner) : TBasicInput(AOwner) {
    if (HaveWidgets()) EdgeCamForm = new TEdgeCamForm(AOwner);
    isVisible = EdgeCamForm != nullptr;
}

TEdgeCAMInput::~TEdgeCAMInput() {
    Clear();
    // EdgeCamForm is a QPointer and turns null once the window has been destroyed elsewhere, for
    // example by its owner, so Release is called just on a live window.
    if (EdgeCamForm) EdgeCamForm->Release();
}

void TEdgeCAMInput::ToEdgeCAMData(const TCNC_dataF& Block, TCNC_EdgeCAM& Data) {
    CopyWords(Block, Data);
}

void TEdgeCAMInput::FromEdgeCAMData(const TCNC_EdgeCAM& Data, TCNC_dataF& Block) {
    CopyWords(Data, Block);
}

// FCNCFilename is kept on purpose: Rewind needs it to open the same file again.
void TEdgeCAMInput::Clear() {
    SimulationToolpath.reset();
    CNCFiler.reset();
    SimFiler.reset();
    FFailed = false;
}

// Name and extension are checked before LoadStream, whose first step is Clear, so a cancelled
// dialog or a wrong extension leaves the program already loaded untouched.
bool TEdgeCAMInput::LoadFile(std::string& FileName) {
    if (!ChooseFileWhenNoName(FileName, "SIM", "Open EdgeCAM File")) return false;
    const std::string path = win::ResolvePath(FileName);
    if (vcl::UpperCase(vcl::ExtractFileExt(path)) != ".SIM") return false;
    if (!LoadStream(path)) return false;
    return ReadHeaderInfo();
}

bool TEdgeCAMInput::LoadStream(const std::string& FileName) {
    Clear();
    // The filer is held locally until it reports success. If opening fails, both filer members
    // stay null and GetNextBlock answers with EndOfFile.
    auto filer = std::make_unique<TSimFiler>(FileName, FILE_READ);
    if (!filer->Loaded()) return false;
    SimFiler = std::move(filer);
    CNCFiler = std::make_unique<TCNCFiler>();
    // A new TCNCFiler starts without this hook, so it has to be set here, before the first tool
    // record is read, or the tool rows stay empty.
    CNCFiler->OnToolInfo = [this](const std::string& no, const std::string& type, const std::string& d,
                                  const std::string& l) {
        FToolRows.push_back({no, type, d, l});
        if (EdgeCamForm) EdgeCamForm->AddToolDef(no, type, d, l);
    };
    FCaption = "EdgeCAM Input - " + vcl::ExtractFileName(FileName);
    if (EdgeCamForm) {
        EdgeCamForm->ProgBar->setMaximum(static_cast<int>(std::min<uint64_t>(SimFiler->MaxPos(), INT_MAX)));
        EdgeCamForm->ProgBar->setValue(0);
        EdgeCamForm->SetCaption(FCaption);
    }
    FCNCFilename = FileName;
    return true;
}

// PreParse silences the damage message and holds back the tool path header lines. A file without
// moves runs through to the end of the closing sequence before the loop stops and false is
// returned.
bool TEdgeCAMInput::ReadHeaderInfo() {
    if (!CNCFiler) return false;
    ResetWindow();
    CNCFiler->PreParse = true;
    TCNC_dataF block;
    FToolPathRead = false;
    while (GetNextBlock(block)) {
        // A tool path of a single move is read whole with its record and never stays pending.
        if ((CNCFiler->ToolPathActive && SimulationToolpath) || FToolPathRead) {
            CNCFiler->PreParse = false;
            return true;
        }
    }
    ResetWindow();
    CNCFiler->PreParse = false;
    return false;
}

// Opens the file again instead of seeking, because the tools, billet, last position and closing
// counter in CNCFiler must start afresh along with the byte position.
void TEdgeCAMInput::Rewind() {
    if (!FCNCFilename.empty() && vcl::FileExists(FCNCFilename)) LoadStream(FCNCFilename);
    if (EdgeCamForm) EdgeCamForm->ProgBar->setValue(0);
    FStatusText = "Completed = 0%";
    if (EdgeCamForm) EdgeCamForm->Panel0->setText(QString::fromStdString(FStatusText));
}

void TEdgeCAMInput::ResetWindow() {
    FHeaderLines.clear();
    FToolRows.clear();
    if (EdgeCamForm) EdgeCamForm->Reset();
}

// Takes the block from the first source that applies: a billet still to be sent, the next move of
// the pending tool path, the next record, or the closing sequence.
bool TEdgeCAMInput::GetNextBlock(TCNC_dataF& Block) {
    if (!SimFiler || !CNCFiler || FFailed) {
        Block.G = EndOfFile;
        return false;
    }
    bool result = false;
    // Position 0 means the first read after a load or rewind. Clearing here keeps a second pass
    // from appending the same header lines and tool rows again.
    if (SimFiler->Pos() == 0) ResetWindow();
    if (CNCFiler->ResendBilletDef()) {
        CNCFiler->ResendBillet();
        result = true;
    } else if (CNCFiler->ToolPathActive && SimulationToolpath) {
        // Kept for the fault message, which names where the move or record begins, not where
        // reading broke off.
        const uint64_t start = SimFiler->Pos();
        SimFiler->ClearFault();
        result = SimulationToolpath->SerialiseMove(*SimFiler, *CNCFiler) && !SimFiler->Fault();
        // SerialiseMove drops the flag with the last move, so the next call goes on to a new
        // record.
        if (!CNCFiler->ToolPathActive) SimulationToolpath.reset();
        if (!result) return StopOnFault(SIM_TOOLPATH_TYPE, start, Block);
    } else if (!SimFiler->EndOfFile()) {
        const uint64_t start = SimFiler->Pos();
        SimFiler->ClearFault();
        int16_t type = SIM_UNKNOWN_TYPE;
        SimFiler->Read(type);
        // If the type itself uses up the file, no body can follow. That is not reported as damage;
        // result stays false and the closing sequence below takes over.
        if (!SimFiler->EndOfFile()) {
            // An unknown type gives null and ends as a fault, since no length is read that would
            // allow stepping over its body.
            auto record = SimFiler->Fault() ? nullptr : CreateSimRecord(type);
            result = record != nullptr && record->Serialise(*SimFiler, *CNCFiler) && !SimFiler->Fault();
            if (result && type == SIM_HEADER_TYPE) {
                const auto* header = static_cast<const TSimulationHeader*>(record.get());
                if (header->m_Discipline != SIM_MILL) {
                    vcl::MessageDlgCaption(
                        "Incorrect File Type",
                        vcl::Format("The file '%s'%sis defined as an '%s' file.%sIncorrect "
                                    "file type, unable to continue.",
                                    FCNCFilename, std::string("\r"), DisciplineName(header->m_Discipline),
                                    std::string("\r")),
                        vcl::mtError, {vcl::mbOK});
                    // This message also appears during the pre-read, and the false result makes
                    // LoadFile fail.
                    return false;
                }
            }
            if (!result) return StopOnFault(type, start, Block);
            if (type == SIM_TOOLPATH_TYPE)
                FToolPathRead = static_cast<const TSimulationToolPath*>(record.get())->m_nNodes > 0;
            if (type == SIM_TOOLPATH_TYPE && CNCFiler->ToolPathActive) {
                // Ownership moves to the member so that later calls can read the remaining moves
                // through the same object.
                SimulationToolpath.reset(static_cast<TSimulationToolPath*>(record.release()));
            } else if (type == SIM_BAR_FEED_TYPE && CNCFiler->ToolPathActive) {
                // Only a bar feed's first move is taken; the others are stepped over so that the
                // next record is read from where it starts.
                auto* barFeed = static_cast<TSimulationToolPath*>(record.get());
                // The scratch filer absorbs the surplus moves, so Data and LastMove in CNCFiler
                // keep the first one. With a count of 5 and an index of 1, the loop reads four
                // more.
                TCNCFiler scratch;
                scratch.ToolPathActive = true;
                scratch.ToolPathCount = CNCFiler->ToolPathCount;
                scratch.ToolPathIndex = CNCFiler->ToolPathIndex;
                while (scratch.ToolPathActive)
                    if (!barFeed->SerialiseMove(*SimFiler, scratch)) return StopOnFault(type, start, Block);
                CNCFiler->ToolPathActive = false;
                CNCFiler->ToolPathCount = CNCFiler->ToolPathIndex = 0;
            }
        }
    }
    if (!result && SimFiler->EndOfFile()) result = CloseProgram(Block);

    if (result) {
        TCNC_EdgeCAM data;
        ToEdgeCAMData(Block, data);
        // Must run once per block handed out, because WriteData also clears the one-time M and G
        // codes.
        CNCFiler->WriteData(data);
        FromEdgeCAMData(data, Block);
        if (!CNCFiler->HeaderStr.empty()) {
            for (const auto& line : CNCFiler->HeaderStr) {
                FHeaderLines.push_back(line);
                if (EdgeCamForm) EdgeCamForm->AppendHeader(line);
            }
            if (EdgeCamForm) EdgeCamForm->ScrollHorzToEnd();
            CNCFiler->HeaderStr.clear();
        }
    }
    ShowProgress();
    return result;
}

// The closing sequence after the last record, one block per call: up to Z 10, reference return,
// spindle stop, end of program.
bool TEdgeCAMInput::CloseProgram(TCNC_dataF&) {
    // LastCommands selects the step and grows with each call; once past the last step the result
    // is false, which ends the program for the caller.
    bool result = true;
    switch (CNCFiler->LastCommands) {
    case 0:
        CNCFiler->SetZ(10);
        CNCFiler->Data.G = fnc_fastTraverse;
        break;
    case 1:
        CNCFiler->Data.X = CNCFiler->Data.Y = CNCFiler->Data.Z = 0;
        CNCFiler->Data.G = 28;
        break;
    case 2:
        CNCFiler->SetM(5);
        break;
    case 3:
        CNCFiler->Data.G = EndOfFile;
        break;
    default:
        result = false;
        break;
    }
    ++CNCFiler->LastCommands;
    return result;
}

// Returns false in the pre-read, so loading fails quietly. In a run it returns true with an
// end-of-program block, and the call after that gets false through FFailed.
bool TEdgeCAMInput::StopOnFault(int16_t Type, uint64_t Position, TCNC_dataF& Block) {
    FFailed = true;
    SimulationToolpath.reset();
    ShowProgress();
    if (CNCFiler->PreParse) return false;
    std::string why = SimFiler->LastError().empty() ? "" : " (" + SimFiler->LastError() + ")";
    vcl::MessageDlg(vcl::Format("The EdgeCAM file '%s' cannot be read: the record of type %d at byte %d is "
                                "damaged%s.\rThe program has been stopped.",
                                FCNCFilename, static_cast<int32_t>(Type), static_cast<int64_t>(Position),
                                why),
                    vcl::mtError, {vcl::mbOK});
    // Replaces the M code left in the caller's block, so that it is not carried out once more with
    // the end of program.
    Block.M = fnc_noOperation;
    Block.G = EndOfFile;
    return true;
}

void TEdgeCAMInput::ShowProgress() {
    const uint64_t size = SimFiler ? SimFiler->MaxPos() : 0;
    const uint64_t pos = SimFiler ? SimFiler->Pos() : 0;
    // An empty or absent file counts as 0 instead of dividing by zero; byte 50 of 200 gives 25.
    const int64_t percent = size == 0 ? 0 : vcl::Round(double(pos) / double(size) * 100.0);
    FStatusText = "Completed = " + std::to_string(percent) + "%";
    if (EdgeCamForm) {
        EdgeCamForm->ProgBar->setValue(static_cast<int>(std::min<uint64_t>(pos, INT_MAX)));
        EdgeCamForm->Panel0->setText(QString::fromStdString(FStatusText));
    }
}

// Judged by the byte position alone: csEnd is already reported after the last record, while
// closing blocks may still be due.
TInputPos TEdgeCAMInput::GetInputPos() {
    if (!SimFiler || SimFiler->Pos() == 0) return csBegin;
    if (SimFiler->Pos() >= SimFiler->MaxPos()) return csEnd;
    return csMiddle;
}
