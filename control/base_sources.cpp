// The control core's program sources: the source switch, registering the main program, loading
// subprogram files into the source, and the control panel's MDI input standing in for the source.
#include "control/base.h"
#include "fanuc/Fanuc21Screen.h"

#include "core/BasicInput.h"
#include "core/BasicMachine.h"
#include "core/Read_Machinedata_file.h"
#include "editors/EditorFast.h"
#include "editors/EditorInput.h"
#include "editors/ModernEditorInput.h"
#include "interpreter/BasicOutput.h"
#include "interpreter/Calc_CNC.h"
#include "interpreter/CompiledInput.h"
#include "interpreter/EdgeCAMInput.h"
#include "interpreter/FastFileInput.h"
#include "interpreter/FileInput.h"
#include "interpreter/Optimise.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/Strings.h"

namespace {

// The extension a source's program file must have before it is kept on a switch; other names run
// the "Open..." command.
const char* ExpectedExtension(TInputs Source) {
    switch (Source) {
    case iFile:
    case iFastFile:
        return ".FNC";
    case iCompiled:
        return ".XNC";
    case iEdgeCAM:
        return ".SIM";
    default:
        return nullptr;
    }
}

} // namespace

void TBaseForm::SelectSource(TInputs newSource) {
    if (newSource == currentSource) return;
    // The open-dialog filter and the extensions carry over whatever the sources on either side.
    const bool keep = theInput != nullptr;
    const std::string keptFilter = keep ? theInput->GetFilter() : std::string();
    std::vector<std::string> keptExtents = keep ? theInput->GetExtentList() : std::vector<std::string>();
    if (FanucScreen) EndFanucSource();
    if (newSource == iFanuc21i || newSource == iFanucOM) {
        InstallSource(iNone, nullptr);
        StartFanucSource(newSource);
        if (keep && theInput != nullptr) {
            theInput->SetFilter(keptFilter);
            theInput->SetExtentList(std::move(keptExtents));
        }
        return;
    }
    // The emulated control's source went with its window: the new one takes its filter below.
    const bool fromFanuc = keep && theInput == nullptr;
    std::unique_ptr<TBasicInput> created;
    // Every source belongs to the main window: its progress window lives inside it, and goes with it.
    QWidget* owner = Main().SourceWindowOwner();
    switch (newSource) {
    case iFile:
        created = std::make_unique<TFileInput>(owner);
        break;
    case iCompiled:
        created = std::make_unique<TCompiledInput>(owner);
        break;
    case iFastFile:
        created = std::make_unique<TFastFileInput>(owner);
        break;
    case iEditorFast: {
        auto fast = std::make_unique<TEditorFast>(owner);
        fast->OnInputChange() = [this](void* sender) { OnEditorChange(sender); };
        fast->SetNumLines(MachData->InputDevices.EditLines);
        fast->SetColorScheme(MachData->InputDevices.EditColor);
        fast->New();
        created = std::move(fast);
        break;
    }
    case iEdgeCAM:
        created = std::make_unique<TEdgeCAMInput>(owner);
        break;
    case iEditor:
    case IEditorModern: {
        // The previous source goes first: its windows and settings are saved before the new one
        // reads them (the tabs of the tabbed editor come back from the main INI). Its filter and
        // extensions are carried over by hand, since it is gone when the new one is installed.
        const bool keep = theInput != nullptr;
        const std::string filter = keep ? theInput->GetFilter() : std::string();
        std::vector<std::string> extents = keep ? theInput->GetExtentList() : std::vector<std::string>();
        InstallSource(iNone, nullptr);
        created = CreateEditorSource(newSource);
        if (keep) {
            created->SetFilter(filter);
            created->SetExtentList(std::move(extents));
        }
        break;
    }
    default:
        // The numbers of no source leave the core without one.
        break;
    }
    InstallSource(newSource, std::move(created));
    if (fromFanuc && theInput != nullptr) {
        theInput->SetFilter(keptFilter);
        theInput->SetExtentList(std::move(keptExtents));
    }
    if (EditorSource() != nullptr) BilletDataChanged();
    const char* expected = ExpectedExtension(newSource);
    if (theInput != nullptr && expected != nullptr && !FMainCNCFileName.empty() &&
        vcl::UpperCase(vcl::ExtractFileExt(FMainCNCFileName)) != expected)
        Main().OpenCommand();
}

std::unique_ptr<TBasicInput> TBaseForm::CreateEditorSource(TInputs Number) {
    std::unique_ptr<TEditorSource> source;
    QWidget* owner = Main().SourceWindowOwner();
    if (Number == iEditor)
        source = std::make_unique<TEditorInput>(owner);
    else
        source = std::make_unique<TModernEditorInput>(owner);
    source->Setunits(currentUnits);
    source->SetMachineName(MachData->machine);
    source->SetBilletSize(FBilletSize);
    source->Initialise();
    source->SetToolOffsets(ToolOffsets.get());
    source->OnInputChange() = [this](void* sender) { OnEditorChange(sender); };
    source->SetMaxTools(MachData->Tool_Change.Maximum_number);
    source->SetLineSelectChanged(
        [this](void* sender, int32_t line) { EditorLineSelectChange(sender, line); });
    if (MachineKind != mlReal) source->ShowInput(false);
    source->SetTurbo(FTurbo && FCycleState == csRunning);
    return source;
}

TEditorSource* TBaseForm::EditorSource() const {
    if (currentSource != iEditor && currentSource != IEditorModern) return nullptr;
    return dynamic_cast<TEditorSource*>(theInput);
}

void TBaseForm::ApplyEditorTurbo() {
    if (TEditorSource* editor = EditorSource()) editor->SetTurbo(FTurbo && FCycleState == csRunning);
}

void TBaseForm::InstallSource(TInputs Number, std::unique_ptr<TBasicInput> NewSource) {
    std::string filter;
    std::vector<std::string> extents;
    const bool keep = theInput != nullptr;
    if (keep) {
        filter = theInput->GetFilter();
        extents = theInput->GetExtentList();
    }
    // The panel's MDI input stays the panel's; only the core's own source is freed.
    OrgSource = nullptr;
    OrgInput = iNone;
    theInput = nullptr;
    FOwnedInput = std::move(NewSource);
    theInput = FOwnedInput.get();
    currentSource = Number;
    if (theInput == nullptr) return;
    if (TBasicOutput* draw = Output(oDraw2D3D))
        theInput->SetOnHilite([draw](void* sender, int32_t line) { draw->HiliteLine(sender, line); });
    if (keep) {
        theInput->SetFilter(filter);
        theInput->SetExtentList(std::move(extents));
    }
}

void TBaseForm::OpenCNC(const std::string& fnm, bool JustLoadFile, int32_t InputSource) {
    if (currentSource == iCompiled) return;
    if (JustLoadFile) {
        IdentCount = 0;
        for (int i = SubIdentity.Low(); i <= SubIdentity.High(); ++i)
            SubIdentity[i] = TSubIdentity();
        SetMainCNCFileName(fnm);
        OnEditorChange(this);
        ParsedOutput.reset();
        FastFileInput.reset();
        FPreParseDirty = true;
        return;
    }
    if (theInput == nullptr) return;
    theInput->ShowSubProgram(InputSource);
    std::string name = fnm;
    theInput->LoadFile(name);
    if (TEditorFast* fast = FastEditor()) fast->SetCanSave(true);
}

void TBaseForm::OpenCompiled(const std::string& fnm) {
    if (currentSource != iCompiled) return;
    OpenStoredBlockFile(fnm);
}

void TBaseForm::OpenEdgeCAM(const std::string& fnm) {
    if (currentSource != iEdgeCAM || !vcl::FileExists(fnm)) return;
    OpenStoredBlockFile(fnm);
}

void TBaseForm::OpenStoredBlockFile(const std::string& fnm) {
    if (theInput != nullptr) theInput->Rewind();
    IdentCount = 0;
    Calc_CNC->ResetStore();
    optimise->ResetStack();
    StateChange(csStopped);
    SetMainCNCFileName(fnm);
}

void TBaseForm::SetMainCNCFileName(const std::string& CNCFileName) {
    FMainCNCFileName = CNCFileName;
    Main().SetFileStatus(" " + vcl::ExtractFileName(CNCFileName) + " ", CNCFileName);
}

void TBaseForm::NewFile() {
    if ((currentSource == iEditor || currentSource == IEditorModern || currentSource == iEditorFast) &&
        theInput != nullptr)
        theInput->New();
}

TEditorFast* TBaseForm::FastEditor() const {
    if (currentSource != iEditorFast) return nullptr;
    return dynamic_cast<TEditorFast*>(theInput);
}

void TBaseForm::SetEditorText(const std::string& NewText) {
    // Generated text goes into the fast editor, which is the only source that takes it.
    TEditorFast* fast = FastEditor();
    if (fast == nullptr || fast->File() == nullptr) return;
    TFastFileObj& file = *fast->File();
    file.StringBuffer = std::make_unique<TProgramLines>();
    file.StringBuffer->SetText(NewText);
    const std::string name = vcl::ChangeFileExt(FMainCNCFileName, ".FNC");
    file.FileName = name;
    SetMainCNCFileName(name);
    fast->GerberLoaded();
}

void TBaseForm::OnEditorChange(void* Sender) {
    if (theInput != nullptr && FOnInputChange) FOnInputChange(Sender);
}

void TBaseForm::EditorLineSelectChange(void*, int32_t) {}

void TBaseForm::ReceiveMDIInput(void*, TBasicInput*& MDIInput, bool Activate) {
    if (Activate) {
        OrgSource = theInput;
        OrgInput = currentSource;
        theInput = MDIInput;
        currentSource = iMDI;
    } else if (currentSource == iMDI) {
        theInput = OrgSource;
        currentSource = OrgInput;
        OrgSource = nullptr;
    }
}
