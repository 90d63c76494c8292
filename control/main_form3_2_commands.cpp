// The main window's project files, the Setup and Help commands, the billet and About dialogs, the
// back plate confirmation and the tutorials submenu.
#include "control/BackPlateForm.h"
#include "control/Billet_Size.h"
#include "control/about.h"
#include "control/base.h"
#include "control/main_form3_2.h"
#include "core/BasicInput.h"
#include "core/NetUtils.h"
#include "core/OffsetData.h"
#include "core/Read_Machinedata_file.h"
#include "core/ToolOffsets.h"
#include "core/WorkOffsets.h"
#include "interpreter/MacroVarsWindow.h"
#include "platform/app/Application.h"
#include "platform/app/Dialogs.h"
#include "platform/app/HelpTopics.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/ShowModal.h"
#include "platform/win/Process.h"
#include "platform/win/WinPaths.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Carries out the window's project, Setup and Help commands, and asks for the back plate position
// when it needs confirming. A project is one ini file holding the program's name, the units, the
// cycle mark and the offsets lists; saving and loading use the same sections and keys and must
// change together. CreateSetupAndHelpCommands has to run before GetTutorials, which inserts its
// submenu into the Help menu built there. Tutorial items carry a number that leads back to their
// place in TutorialList, so list and menu are filled together.
constexpr const char* kProjectFilter = "Morvane CNC Project File (*.prj)|*.PRJ";

// Needs NetUtil and its MainIni to exist, as neither is checked.
vcl::TMemIniFile& Ini() {
    return *NetUtil->MainIni;
}

// Both project dialogs start here. MenuSaveProjectClick sets the value, and the program's own
// folder serves until one is stored.
std::string ProjectFolder() {
    return Ini().ReadString("directories", "FNC Folder", NetUtil->Get_app_path());
}

// Tutorial kinds by upper-cased extension.
bool IsTutorial(const std::string& ext) {
    static const char* const kinds[] = {".CHM", ".AVI", ".EXE", ".LNK", ".PDF"};
    return std::any_of(std::begin(kinds), std::end(kinds), [&](const char* k) { return ext == k; });
}

} // namespace

// ---- Setup and Help menu entries -------------------------------------------------------------------

void TMillingMainForm::CreateSetupAndHelpCommands() {
    // Command gives nullptr for an unknown name, so these three entries must have been added
    // before this method runs.
    connect(Command("MenuOpenProject"), &QAction::triggered, this, [this] { OpenProjectClick(); });
    connect(Command("MenuSaveProject"), &QAction::triggered, this, [this] { MenuSaveProjectClick(); });
    connect(Command("MenuBackplate"), &QAction::triggered, this, [this] { MSetBackplatePositionClick(); });

    MenuSetup->addSeparator();
    connect(AddCommand(MenuSetup, "MenuSelectMachine", "Select Machine ..."), &QAction::triggered, this,
            [this] { SelectMachineNow(false); });
    connect(AddCommand(MenuSetup, "MenuCreateMachineDisk", "Create Machine Disk..."), &QAction::triggered,
            this, [this] { CreateMachineDiskClick(); });
    connect(AddCommand(MenuSetup, "MenuReadMachineDisk", "Read Machine Disk..."), &QAction::triggered, this,
            [this] { ReadMachineDiskClick(); });
    connect(AddCommand(MenuSetup, "MenuMacroVars", "Macro Variables..."), &QAction::triggered, this, [this] {
        if (!core || !core->MacroVars) return;
        // The window is made at the first use and then kept, so later clicks bring the same one
        // back. It is shown with show, not as a modal dialog, and the main window stays usable
        // beside it.
        if (!MacroVarsWindow) MacroVarsWindow = std::make_unique<TMacroVarsWindow>(*core->MacroVars, this);
        MacroVarsWindow->show();
        MacroVarsWindow->raise();
    });
    connect(AddCommand(MenuSetup, "MenuDefBilletSize", "Default Billet Size..."), &QAction::triggered, this,
            [this] { MenuDefBilletSizeClick(); });

    MenuHelp = menuBar()->addMenu("&Help");
    MenuHelp->menuAction()->setObjectName("Help1");
    commands["Help1"] = MenuHelp->menuAction();
    auto openBeside = [this](const std::string& name) {
        const std::string file = NetUtil->Get_app_path() + name;
        // A missing file and a refused open end in the same message, because ShellOpen is tried
        // only when the file exists.
        if (!vcl::FileExists(file) || !win::ShellOpen(file, NetUtil->Get_app_path()))
            vcl::ShowMessage("Cannot open " + file);
    };
    // The two help files are our own pages (help/Cutvane6, help/Mill in the data folder), not
    // compiled help files beside the program: their contents pages open.
    connect(AddCommand(MenuHelp, "MenuHelpMill", "&Cutvane CNC Milling"), &QAction::triggered, this,
            [] { vcl::Application.HelpPage(vcl::MainHelpFile, "contents"); });
    connect(AddCommand(MenuHelp, "MenuHelpProgramming", "CNC &Programming"), &QAction::triggered, this,
            [] { vcl::Application.HelpPage("Mill.chm", "contents"); });
    // Kept in a member because GetTutorials inserts the tutorials just above this line.
    HelpLicenseSeparator = MenuHelp->addSeparator();
    connect(AddCommand(MenuHelp, "MenuLicense", "End User License"), &QAction::triggered, this,
            [openBeside] { openBeside("eula.txt"); });
    connect(AddCommand(MenuHelp, "MenuAbout", "&About..."), &QAction::triggered, this,
            [this] { MenuAboutClick(); });
}

// ---- Projects --------------------------------------------------------------------------------------

void TMillingMainForm::MenuSaveProjectClick() {
    if (!core) return;
    vcl::TSaveDialog dialog;
    dialog.Title = "Save Morvane CNC Project";
    dialog.Filter = kProjectFilter;
    dialog.DefaultExt = "PRJ";
    dialog.InitialDir = ProjectFolder();
    if (!dialog.Execute()) return;
    const std::string file = dialog.FileName;
    // Remembers the folder of the current program, not the one chosen for the project, as the
    // start folder of the next project dialog.
    Ini().WriteString("directories", "FNC Folder", vcl::ExtractFilePath(core->MainCNCFileName()));
    {
        // The block writes the general values and closes its ini object before the offsets lists
        // are saved into the same file. An object still holding the older contents could overwrite
        // their sections if it were written later.
        vcl::TMemIniFile project(file);
        project.WriteString("Data", "Filename", core->MainCNCFileName());
        project.WriteBoolText("Data", "Metric", core->Units() == Metric);
        project.WriteBoolText("Data", "Expanded Cycles", Command("MenuCycleExpansion")->isChecked());
        project.UpdateFile();
    }
    bool ok = true;
    // Each SaveTo stands before "&& ok", so a failed list does not keep the next ones from being
    // saved. With the operands swapped, the first failure would skip the rest. One warning covers
    // them all.
    if (core->WorkOffsets) ok = core->WorkOffsets->SaveTo(file, "MILL_WORKOFFSETS") && ok;
    if (core->ToolOffsets) ok = core->ToolOffsets->SaveTo(file, "MILL_TOOLS") && ok;
    if (core->ToolLibrary) ok = core->ToolLibrary->SaveTo(file, "MILL_LIBRARY") && ok;
    if (!ok)
        vcl::MessageDlg("Cannot write to: " + file + " Check permissions !", vcl::mtWarning, {vcl::mbOK});
}

void TMillingMainForm::OpenProjectClick() {
    vcl::TOpenDialog dialog;
    dialog.Title = "Open Morvane CNC Project";
    dialog.Filter = kProjectFilter;
    dialog.DefaultExt = "PRJ";
    dialog.InitialDir = ProjectFolder();
    if (!dialog.Execute()) return;
    OpenPRJ(dialog.FileName);
}

bool TMillingMainForm::OpenPRJ(const std::string& FileName) {
    if (!core) return false;
    // Units and offsets changed under a running program would move the machine unexpectedly.
    if (core->FCycleState != csStopped) {
        vcl::MessageDlg("A project cannot be opened while a program is running. Stop the program first.",
                        vcl::mtWarning, {vcl::mbOK});
        return false;
    }
    // A project file that does not exist gives false without a message, and nothing has been
    // changed by then.
    const std::string file = win::ResolvePath(FileName);
    if (!vcl::FileExists(file)) return false;
    vcl::TMemIniFile project(file);
    const std::string program = project.ReadString("Data", "Filename", "");
    // A project named inside a project is skipped, since one that names itself could otherwise
    // load without end. The extension is compared in upper case, so ".prj" is caught too.
    if (!program.empty() && vcl::UpperCase(vcl::ExtractFileExt(program)) != ".PRJ")
        OpenCorrectFile(win::ResolvePath(program));
    // Units are set after the program is opened, so the project's choice is the one that stands. A
    // file without these keys counts as metric with expanded cycles.
    core->SetUnits(project.ReadBoolText("Data", "Metric", true) ? Metric : Inch);
    Command("MenuCycleExpansion")->setChecked(project.ReadBoolText("Data", "Expanded Cycles", true));
    if (core->WorkOffsets) core->WorkOffsets->LoadFrom(file, "MILL_WORKOFFSETS");
    if (core->ToolOffsets) core->ToolOffsets->LoadFrom(file, "MILL_TOOLS", true);
    if (core->ToolLibrary) core->ToolLibrary->LoadFrom(file, "MILL_LIBRARY", true);
    // Comes after the units and offsets are loaded, so the display is refreshed from the new
    // values.
    UpdateInchMMDisplay();
    return true;
}

// ---- Billet size and About -------------------------------------------------------------------------

void TMillingMainForm::MenuDefBilletSizeClick() {
    // The dialog is told the units in force, or metric while there is no core. Cancelling leaves
    // all five billet values as they were.
    TB_Size dialog(this, core ? core->Units() : Metric);
    dialog.Xv = static_cast<double>(DefBilletX);
    dialog.Yv = static_cast<double>(DefBilletY);
    dialog.Zv = static_cast<double>(DefBilletZ);
    dialog.Xpv = static_cast<double>(DefBilletPosX);
    dialog.Ypv = static_cast<double>(DefBilletPosY);
    if (vclui::ShowModal(dialog) != QDialog::Accepted) return;
    DefBilletX = dialog.Xv;
    DefBilletY = dialog.Yv;
    DefBilletZ = dialog.Zv;
    // Works on the members, so the new sizes must be stored first. The core is told last and finds
    // the checked sizes together with the new position.
    CheckBilletSize();
    DefBilletPosX = dialog.Xpv;
    DefBilletPosY = dialog.Ypv;
    if (core) core->BilletDataChanged();
}

void TMillingMainForm::MenuAboutClick() {
    TAboutBox box(this);
    vclui::ShowModal(box);
}

// ---- Back plate ------------------------------------------------------------------------------------

bool TMillingMainForm::CheckToolBackPlate(bool ForceShow) {
    if (!core || !core->MachData) return true;
    if (core->TheMachine && core->MachineKind != mlReal) return true;
    if (!core->MachData->Tool_Change.ToolRack) return true;
    const TWorkOffsetData* offset = core->WorkOffsets ? core->WorkOffsets->CurrentData() : nullptr;
    // A missing work offset counts as Z 0, so it is compared like any other value.
    const double z = offset ? offset->ZReal : 0;
    // The first check of a run always asks, whatever the offset's Z.
    if (BackPlateConfirmed && z == LastZOffset && !ForceShow) return true;
    // Cancelling returns before the two members change, so the new Z stays unconfirmed and the
    // next check at it asks again.
    if (!ShowBackPlateDialog()) return false;
    LastZOffset = z;
    BackPlateConfirmed = true;
    return true;
}

// Uses core and its machine data without checking them; CheckToolBackPlate does that before it
// calls.
bool TMillingMainForm::ShowBackPlateDialog() {
    TRead_Machinedata_file& machine = *core->MachData;
    const std::string name = vcl::UpperCase(machine.machine);
    // The extra positions need both a model number and "ATC" in the name: "4100 ATC" qualifies,
    // "4100" alone does not. The name is upper-cased first, so "atc" counts as well.
    const bool atc = (name.find("4100") != std::string::npos || name.find("7700") != std::string::npos) &&
                     name.find("ATC") != std::string::npos;
    TBackPlateDialog dialog(this);
    if (atc) dialog.showATCPositions();
    dialog.SetBackPlatePos(machine.Tool_Change.BackPlatePosition);
    if (vclui::ShowModal(dialog) != QDialog::Accepted) return false;
    const int32_t chosen = dialog.BackPlatePos();
    machine.Tool_Change.BackPlatePosition = chosen;
    // The choice already holds in memory. Without a definition file it lasts only as long as this
    // machine data.
    if (!machine.Machine_ini_name.empty()) {
        vcl::TMemIniFile definition(machine.Machine_ini_name);
        definition.WriteInteger("Tool Change", "Back Plate Position", chosen);
        definition.UpdateFile();
    }
    return true;
}

void TMillingMainForm::MSetBackplatePositionClick() {
    // Forcing skips only the comparison with the last Z; the other conditions still apply, so a
    // machine without a tool rack shows no dialog.
    CheckToolBackPlate(true);
}

// ---- Tutorials -------------------------------------------------------------------------------------

void TMillingMainForm::GetTutorials() {
    // Removes what an earlier call added, so the method can run again. Both entries it puts into
    // the Help menu carry 999, and items without data read as 0 and stay. The loop walks a copy of
    // the action list, which is why removing inside it works.
    for (QAction* item : MenuHelp->actions())
        if (item->data().toInt() > 998) {
            MenuHelp->removeAction(item);
            item->deleteLater();
        }
    TutorialPath = vcl::IncludeTrailingPathDelimiter(NetUtil->Get_app_path()) + "Tutorials";
    TutorialList.Clear();
    std::vector<std::string> found;
    // Errors are collected here instead of thrown. A missing Tutorials folder sets it at once and
    // leaves the list empty; an error further on ends the walk but keeps the files already found.
    std::error_code ec;
    // Links are not followed, so a looping link cannot hold the start-up.
    for (fs::recursive_directory_iterator it(TutorialPath, fs::directory_options::skip_permission_denied, ec),
         end;
         !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec) && !it->is_symlink(ec) &&
            IsTutorial(vcl::UpperCase(it->path().extension().string())))
            found.push_back(it->path().string());
    }
    // Sorts by full path without regard to case, so files of one folder stay together and the
    // order does not depend on how the disk lists them.
    std::sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
        return vcl::UpperCase(a) < vcl::UpperCase(b);
    });
    for (const std::string& f : found)
        TutorialList.Add(f);
    // With no tutorials the Help menu gets neither the separator nor an empty submenu.
    if (found.empty()) return;
    QAction* separator = new QAction(MenuHelp);
    separator->setSeparator(true);
    separator->setData(999);
    MenuHelp->insertAction(HelpLicenseSeparator, separator);
    auto* sub = new QMenu("Tutorials", MenuHelp);
    sub->setObjectName("MenuTutorials");
    sub->menuAction()->setData(999);
    MenuHelp->insertMenu(HelpLicenseSeparator, sub);
    for (size_t i = 0; i < found.size(); ++i) {
        // The number is the list index plus 1000: the third file has i = 2 and tag 1002, which
        // TutorialClick turns back into TutorialList[2]. Sorting or changing the list after this
        // point would make items open the wrong files.
        const int tag = 1000 + static_cast<int>(i);
        QAction* item = sub->addAction(QString::fromStdString(fs::path(found[i]).stem().string()));
        item->setData(tag);
        connect(item, &QAction::triggered, this, [this, tag] { TutorialClick(tag); });
    }
}

void TMillingMainForm::TutorialClick(int32_t Tag) {
    const int index = Tag - 1000;
    // Tags below 1000 or beyond the end of the list are ignored without a message.
    if (index < 0 || index >= TutorialList.Count()) return;
    const std::string file = TutorialList[index];
    const std::string kind = vcl::UpperCase(fs::path(file).extension().string());
    bool opened = false;
    if (kind == ".AVI") {
        // Videos go to the player found in the video's own folder, not to the system's default
        // program. If it is missing, the method returns after its own message, so the general
        // warning below does not follow.
        const std::string player = (fs::path(file).parent_path() / "CamPlay.exe").string();
        if (!vcl::FileExists(player)) {
            vcl::ShowMessage("Sorry - cannot play this AVI - CamPlay.exe is required");
            return;
        }
        opened = win::StartProcess({player, {file}, TutorialPath}) != nullptr;
    } else {
        // Help files are opened with the program's folder as the second argument, the other kinds
        // with the Tutorials folder.
        opened = win::ShellOpen(file, kind == ".CHM" ? NetUtil->Get_app_path() : TutorialPath);
    }
    if (!opened) vcl::MessageDlg("The tutorial could not be opened: " + file, vcl::mtWarning, {vcl::mbOK});
}
