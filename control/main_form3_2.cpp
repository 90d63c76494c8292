/*
 * Runs the program's main window: it builds the menus, toolbars and status fields, creates the
 * control core when first shown, and turns clicks into calls on that core. Actions, toolbars and
 * fields are kept in maps by object name, and the core reaches the actions through ControlOf.
 * Files are opened through OpenCorrectFile, which lets the current source load them or switches to
 * a source that suits the extension. The run state comes back through CycleStateChanged,
 * InputEditorChanged and InputFinished, which decide what can be clicked. The core lives from
 * FormShow to FormDestroy, so many handlers test for it first.
 */
#include "control/main_form3_2.h"

#include "cam/DxfCAMEntry.h"
#include "cam/GerberWizForm.h"
#include "cam/ScanForm.h"

#include "control/Config_Menu_Tools.h"
#include "control/MainWindowPictures.h"
#include "control/MenuConfigTools.h"
#include "control/ScanMachineLink.h"
#include "control/SelectMachineForm.h"
#include "control/Toolbar_setup.h"
#include "control/TransformationsForm.h"
#include "control/base.h"
#include "control/file_warning.h"
#include "controllers/MachLink.h"
#include "controllers/mainConnector.h"
#include "core/BasicInput.h"
#include "core/BasicMachine.h"
#include "core/FormPosSize.h"
#include "core/GeneralUtils.h"
#include "core/MaterialList.h"
#include "core/Menu2.h"
#include "core/NetUtils.h"
#include "core/OffsetData.h"
#include "core/Read_Machinedata_file.h"
#include "core/Splash_form.h"
#include "core/ToolOffsets.h"
#include "core/UiUtils.h"
#include "core/Vis_form.h"
#include "core/WorkOffsets.h"
#include "interpreter/CycleExpand.h"
#include "platform/app/Application.h"
#include "platform/app/Dialogs.h"
#include "platform/app/ErrorBox.h"
#include "platform/app/Timer.h"
#include "platform/app/Waits.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/ChildWindows.h"
#include "platform/ui/ShowModal.h"
#include "platform/win/CommPortDriver.h"
#include "platform/win/Process.h"
#include "platform/win/ShellFolders.h"
#include "platform/win/SingleInstance.h"
#include "platform/win/WinPaths.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPalette>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyle>
#include <QTime>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <filesystem>

TMillingMainForm* MillingMainForm = nullptr;

namespace {

namespace fs = std::filesystem;

std::string Upper(const std::string& s) {
    return vcl::UpperCase(s);
}

// The upper-cased extension with its dot (".FNC"), "" without one.
std::string KindOf(const std::string& fileName) {
    // Only the last extension counts: "plate.v2.dxf" gives ".DXF". A name that is nothing but
    // ".fnc" has no extension by the rules of std::filesystem and gives "".
    const std::string ext = fs::path(fileName).extension().string();
    return Upper(ext);
}

std::string FileNamePart(const std::string& path) {
    return fs::path(path).filename().string();
}

// The result ends with a slash, so a file name can be appended directly: "jobs/a.fnc" gives
// "jobs/". A bare file name gives an empty text and not "/", which would point at the root.
std::string FolderOf(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    return parent.empty() ? std::string() : parent.string() + "/";
}

bool FileExists(const std::string& path) {
    // The error code form reports an unreadable path as not existing where the other form would
    // throw. A folder is not a regular file, so it gives false too.
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

// A path text of the settings: Windows-style texts become real paths; a relative one lies in base.
std::string RealPath(const std::string& text, const std::string& base) {
    // An empty setting stays empty; resolved, it could turn into the base folder itself and hide
    // that nothing was set.
    if (text.empty()) return {};
    return win::ResolvePath(text, base);
}

// The time is a fraction of a day, 0.5 at noon, since a day has 86400000 milliseconds.
// UpdateStatusBar multiplies differences of it by 86400 to get seconds, and handles the jump back
// to 0 at midnight.
double TimeOfDayNow() {
    return QTime::currentTime().msecsSinceStartOfDay() / 86400000.0;
}

// Pads to two digits but never cuts: 7 gives "07" and 123 gives "123", so a long cycle can show
// more than 99 hours.
std::string TwoDigits(int value) {
    return value < 10 ? "0" + std::to_string(value) : std::to_string(value);
}

const char* const MainIniDefault = "Default Settings";

// The main INI of the settings module.
vcl::TMemIniFile& MainIni() {
    // The settings module must exist before this is called; FormDestroy tests NetUtil before it
    // comes here.
    return *NetUtil->MainIni;
}

} // namespace

// ---- Hand-over ------------------------------------------------------------------------------------

win::TCopyData HandOverPayload(const std::string& fileName) {
    // Backslashes are doubled and the text then goes out as UTF-16, two bytes a unit. "C:\a" has
    // four characters, becomes five with the doubled backslash, and so fills ten bytes.
    // HandOverFileName turns the bytes back into text but leaves the doubling, which WMCopyData
    // resolves.
    std::string text;
    for (char c : fileName) {
        text += c;
        if (c == '\\') text += '\\';
    }
    const std::u16string wide = QString::fromStdString(text).toStdU16String();
    win::TCopyData data;
    data.dwData = HandOverCopyDataId;
    for (char16_t ch : wide) {
        // The low byte goes first whatever the byte order of the processor, and HandOverFileName
        // puts the pairs together in the same order.
        data.Bytes += static_cast<char>(ch & 0xFF);
        data.Bytes += static_cast<char>((ch >> 8) & 0xFF);
    }
    return data;
}

std::string HandOverFileName(const win::TCopyData& data) {
    std::u16string wide;
    // The test on i + 1 drops an odd byte at the end, and an empty payload gives an empty name.
    // The casts to unsigned char matter: a byte such as 0xE9 in a signed char would be
    // sign-extended and fill the upper half of the unit.
    for (size_t i = 0; i + 1 < data.Bytes.size(); i += 2)
        wide += static_cast<char16_t>(static_cast<unsigned char>(data.Bytes[i]) |
                                      (static_cast<unsigned char>(data.Bytes[i + 1]) << 8));
    std::string name = QString::fromStdU16String(wide).toStdString();
    name.erase(std::remove(name.begin(), name.end(), '?'), name.end());
    // Whatever stands before the first closing bracket is a prefix and goes together with the
    // bracket: "[x]a.fnc" becomes "a.fnc". Question marks are already gone by then.
    const size_t bracket = name.find(']');
    if (bracket != std::string::npos) name.erase(0, bracket + 1);
    return name;
}

bool HandOverToRunningInstance(const std::vector<std::string>& Arguments) {
    // True means that an instance is already running, even when there is no file to pass on; false
    // means that this process is the first. Only the first argument is handed over.
    if (!win::FindInstanceWindow(MainWindowClassName)) return false;
    if (Arguments.empty()) return true;
    std::error_code ec;
    std::string file = Arguments.front();
    // The receiver may have another working directory, so a relative name has to be made absolute
    // here. If that fails, the name is sent as it was given.
    const fs::path absolute = fs::absolute(file, ec);
    if (!ec) file = absolute.lexically_normal().string();
    win::SendCopyData(MainWindowClassName, HandOverPayload(file));
    return true;
}

// ---- Creation --------------------------------------------------------------------------------------

TMillingMainForm::TMillingMainForm(QWidget* parent) : QMainWindow(parent) {
    setObjectName(MainWindowClassName);
    // F1 anywhere in the window, and in a child window without a context of its own, opens this.
    setProperty("HelpContext", 10);
    // The global pointer is set before FormCreate, so code called while the window is being built
    // already finds it.
    MillingMainForm = this;
    FormCreate();
}

TMillingMainForm::~TMillingMainForm() {
    FormPosSize1.reset(); // stores the window's place and size while it still has them
    // The document area outlives this part of the window: its last activations find no caption here.
    disconnect(mdiArea, nullptr, this, nullptr);
    FormDestroy();
    // The pointer is cleared only if it still names this window, so a second window that has taken
    // it over keeps it.
    if (MillingMainForm == this) MillingMainForm = nullptr;
}

bool TMillingMainForm::StartHandOverServer() {
    instanceServer = std::make_unique<win::TInstanceServer>(MainWindowClassName);
    // The handler captures this window, which is why FormDestroy drops the server before it takes
    // anything else apart.
    instanceServer->OnCopyData = [this](const win::TCopyData& data) { return WMCopyData(data); };
    return instanceServer->Listen();
}

void TMillingMainForm::FormCreate() {
    mdiArea = new QMdiArea(this);
    setCentralWidget(mdiArea);
    // Activating another child can change which caption belongs in brackets, so the caption is
    // worked out anew each time.
    connect(mdiArea, &QMdiArea::subWindowActivated, this, [this] { ShowCaption(); });
    // A first start fills most of the screen the window opens on; after that it opens where and as
    // large as the user left it.
    if (const QScreen* where = screen()) {
        const QSize room = where->availableGeometry().size();
        // Each side loses a twentieth: a free area of 1920 by 1080 gives a window of 1824 by 1026.
        resize(room.width() - room.width() / 20, room.height() - room.height() / 20);
    }

    // The order counts. The scanner commands look up actions made by the menus and the toolbars,
    // the pictures are set on existing buttons, and the machine pop-up needs the widget of the
    // "Mach_output" button.
    CreateMenus();
    CreateToolbars();
    CreateStatusBar();
    CreateScannerCommands();
    LoadButtonPictures();
    CreateMachinePopup();

    vcl::TMemIniFile& ini = MainIni();
    // If this changes the mark, the toggled handler from CreateMenus writes the value back. A
    // first start thereby stores the default TRUE.
    Command("WarnOnPlay")->setChecked(ini.ReadBool(MainIniDefault, "Warn ON Play", true));
    BckGrndEnabled = Upper(ini.ReadString(MainIniDefault, "BackGround On", "TRUE")) == "TRUE";
    BckGrndBitmap =
        RealPath(ini.ReadString(MainIniDefault, "BackGround Picture", ""), NetUtil->Get_app_path());

    // The modal-data labels; the core writes them.
    QToolBar* modal = Toolbar("dataInfo");
    // The labels are numbered from 1 to 26, and SetModalDataLabel uses the same numbers as its
    // index. Labels 23 to 25 get tooltips of their own below, since they show a last value and not
    // a modal group.
    for (int n = 1; n <= 26; ++n) {
        auto* label = new QLabel(QString("Group %1").arg(n), modal);
        label->setObjectName(QString("dataButton%1").arg(n));
        label->setFixedSize(40, 15);
        label->setAlignment(Qt::AlignCenter);
        label->setToolTip(QString("Modal Group %1").arg(n));
        modal->addWidget(label);
        dataButtons[n] = label;
    }
    dataButtons[23]->setToolTip("Last M Code");
    dataButtons[24]->setToolTip("Last Speed Value");
    dataButtons[25]->setToolTip("Last Tool Value");

    EnableControls = true;
    CycleTime = 0;
    // eventFilter watches the viewport and not the area, because the background is scaled to the
    // viewport's size.
    mdiArea->viewport()->installEventFilter(this);
    GetMDIBckGrnd();
    PaintMDIBackground();

    Recent = std::make_unique<TMenu2>(this);
    Recent->setObjectName("Recent");
    Recent->SetMaxItems(10);
    Recent->SetTheMenu(MenuReOpen);
    Recent->OnRecentclick = [this](void* Sender, const std::string& name) {
        RecentRecentclick(Sender, name);
    };

    StatUpdate = std::make_unique<vcl::TTimer>(this);
    // The timer starts switched off. Its half-second tick moves the cycle clock, and after a
    // failed start check the same tick ends the program.
    StatUpdate->SetEnabled(false);
    StatUpdate->SetInterval(500);
    StatUpdate->OnTimer = [this](void*) { UpdateStatusBar(); };
    LastZOffset = 0;
    CreateCIMComms();
    ArrangeToolbars();
    FormPosSize1 = std::make_unique<TFormPosSize>(this);
    FormPosSize1->Loaded();
}

void TMillingMainForm::ArrangeToolbars() {
    // The toolbars fill the rows of the top dock in this order, a row as full as the window's width
    // allows, so that no button ends up behind a toolbar's overflow; a toolbar wider than the window
    // goes down its left side. A stored layout, loaded at show, takes the place of this one.
    constexpr int Gap = 8; // a toolbar's share of the dock's spacing
    const int room = width();
    int used = 0;
    for (const char* name :
         {"Toolbar_File_Control", "Toolbar_output", "toolbar_modal", "Toolbar_Utilities", "dataInfo"}) {
        QToolBar* bar = Toolbar(name);
        if (bar == nullptr) continue;
        // removeToolBar hides a bar, so its hidden state is noted before and restored after it is
        // put back.
        const bool hidden = bar->isHidden();
        const int wide = bar->sizeHint().width() + Gap;
        removeToolBar(bar);
        if (wide > room) {
            addToolBar(Qt::LeftToolBarArea, bar);
        } else {
            // With 1000 pixels of room and bars of 400, 500 and 300 including the gap, the first
            // two share a row and use 900. The third would make 1200, so it starts a new row with
            // used at 300. The test for used > 0 avoids a break before the first bar of the first
            // row.
            if (used > 0 && used + wide > room) {
                addToolBarBreak(Qt::TopToolBarArea);
                used = 0;
            }
            addToolBar(Qt::TopToolBarArea, bar);
            used += wide;
        }
        bar->setHidden(hidden);
    }
}

void TMillingMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Qt sends a show event each time the window reappears, for instance after being hidden. The
    // flag lets FormShow create the core only once.
    if (shown) return;
    shown = true;
    FormShow();
}

void TMillingMainForm::FormShow() {
    // On a first start the core finds the shipped offsets, tools and materials where it keeps them.
    NetUtil->InstallShippedFile(NetUtil->MILLToolingFile());
    NetUtil->InstallShippedFile(NetUtil->MILLMaterialFile());
    core = std::make_unique<TBaseForm>(this);
    BaseForm = core.get();
    // The handlers are attached before a source is selected further down, so the states that
    // follow from loading a program already reach the window.
    core->OnInputChange() = [this](void* Sender) { InputEditorChanged(Sender); };
    core->OnCycleStateChange() = [this](void* Sender) { CycleStateChanged(Sender); };
    // The toolbar and jog-key commands ask the settings password through the core.
    if (!OnCheckPassword) OnCheckPassword = [this] { return core ? core->CheckPassword() : 2; };
    if (!OnOpenApp) OnOpenApp = [this](const std::string& name) { OpenApp(name); };
    MenuToolsConfig = std::make_unique<TMenuConfigTools>(this, NetUtil->MainIni.get());
    if (!TRead_Machinedata_file::SettingsEditor)
        TRead_Machinedata_file::SettingsEditor = TVis_form::ShowEditor;

    vcl::TMemIniFile& ini = MainIni();
    Recent->Start();
    MemIniLoadToolbarPositions(*this, ini);
    // FormDestroy stores the toolbar layout only when this is set, so a window closed before the
    // layout was read does not overwrite the stored one.
    ToolBarsLoaded = true;
    HideButtons();
    // A stored layout made for a wider window can put buttons behind an overflow: once the window
    // has its size, such a layout gives way to the rows that fit.
    QTimer::singleShot(0, this, [this] {
        for (const auto& [name, bar] : toolbars) {
            const auto more = bar->findChildren<QToolButton*>("qt_toolbar_ext_button");
            if (bar->isVisible() &&
                std::any_of(more.begin(), more.end(), [](QToolButton* b) { return b->isVisible(); })) {
                // One rearrangement covers all the bars it places, so the search stops at the
                // first visible overflow button.
                ArrangeToolbars();
                return;
            }
        }
    });

    // This needs the core, because a machine's own default billet stands in for sizes the user has
    // not set.
    ReadDefaultBillet();
    // Read in the form the window writes at its end ("TRUE"/"FALSE"): a number reader takes "FALSE"
    // for its default, and an unticked mark came back ticked at every start.
    Command("MenuPreParse")->setChecked(ini.ReadBoolText(MainIniDefault, "PreParse", true));
    SetBlockSkipStat(false);
    SetContinuousStat(true);

    std::string reason;
    if (!CheckFiles(reason)) {
        vcl::MessageDlg(
            "Cutvane is not properly installed.\r\rEssential files are missing or cannot be found. "
            "Please re-install or contact your network administrator.\r\rReason: " +
                reason,
            vcl::mtError, {vcl::mbOK});
        // The rest of this method still runs. The next timer tick reaches UpdateStatusBar, which
        // sees the flag and ends the program; CycleStateChanged returns early on the same flag, so
        // it cannot switch the timer off before that.
        FTerminating = true;
        StatUpdate->SetEnabled(true);
    }

    QAction* expansion = Command("MenuCycleExpansion");
    // The mark is set to the opposite of the stored value because CycleExpansionClick flips it: a
    // stored TRUE gives an unticked item here, which the call ticks and passes to the core.
    expansion->setChecked(!ini.ReadBoolText("Data", "Expanded Cycles", true));
    CycleExpansionClick();

    // This selects the source used last, and OpenCorrectFile for the default program below needs a
    // source to load into.
    BuildSourceMenu();
    RefreshCaption();
    UpdateInchMMDisplay();
    if (core->Splash) {
        core->Splash->hide();
        core->Splash.reset();
    }

    if (FileExists(NetUtil->DefaultFNC())) {
        OpenCorrectFile(NetUtil->DefaultFNC());
        RefreshCaption();
    }

    const std::string justInstalled = NetUtil->JustInstalledFile();
    if (FileExists(justInstalled)) {
        // The flag is read with TRUE as its default and written back as FALSE before the machine
        // selection opens. The selection thus appears on one start only, even if the user leaves
        // it without choosing.
        vcl::TIniFile just(justInstalled);
        const std::string section = NetUtil->get_EXE_Name();
        const std::string value = just.ReadString(section, "JUSTINSTALLED", "TRUE");
        just.WriteString(section, "JUSTINSTALLED", "FALSE");
        if (Upper(value) == "TRUE") SelectMachineNow(true);
    }
    GetTutorials();

    const bool cutvane6 = NetUtil->get_EXE_Name() == "CUTVANE6";
    if (cutvane6) {
        Toolbar("Toolbar_Utilities")->hide();
        MenuUtilities->menuAction()->setVisible(false);
    }
}

// ---- Shutdown --------------------------------------------------------------------------------------

bool TMillingMainForm::FormCloseQuery() {
    bool allowed;
    // With a machine link the window closes only when the run is stopped, the machine is ready and
    // the user agrees. Without one, a stopped run is enough, and so is a core that was never
    // created.
    if (core && core->TheMachine) {
        allowed = false;
        try {
            const bool ready = core->TheMachine->Ready();
            if (core->FCycleState == csStopped && ready &&
                vcl::MessageDlg("Are you sure you want to disconnect from the machine ?", vcl::mtConfirmation,
                                vcl::mbYesNo) == vcl::mrYes)
                allowed = true;
        } catch (...) {
            // If asking the machine throws, closing is allowed, so a broken link cannot keep the
            // window open.
            allowed = true;
        }
    } else {
        allowed = !core || core->FCycleState == csStopped;
    }
    // The flag is set whatever the answer was; it is the one Start sets to request the next line
    // in single step.
    if (core) core->DoNextLine = true;
    return allowed;
}

void TMillingMainForm::closeEvent(QCloseEvent* event) {
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    // The utilities are closed only once closing is certain, so a refused close leaves them
    // running.
    if (MenuToolsConfig) CloseUtilities(MenuToolsConfig->GetUtilsList());
    event->accept();
    // Closing the main window ends the program, whatever other top-level window is still open; the
    // settings are written as the window and the settings module are destroyed after the loop.
    vcl::Application.Terminate();
}

void TMillingMainForm::FormDestroy() {
    FClosing = true;
    // The server goes first: a file handed over from now on would reach a window that is half
    // taken apart.
    instanceServer.reset();
    // the scanner writes its settings and closes its link while both still exist
    delete ScannerForm;
    ScanMachine.reset();
    // Writes the utilities back into "Menu Tools".
    MenuToolsConfig.reset();
    SelectMachine.reset();
    MacroVarsWindow.reset();
    // Without the settings module nothing below can be stored, and MainIni would have nothing to
    // refer to.
    if (!NetUtil) return;
    vcl::TMemIniFile& ini = MainIni();
    if (QToolBar* outputs = Toolbar("Toolbar_output")) outputs->show();
    // The layout is written while the toolbars still stand. It is skipped when it was never
    // loaded, so that the built-in arrangement does not replace the user's.
    if (!ini.ReadBool(MainIniDefault, "NFM", false) && ToolBarsLoaded) MemIniSaveToolbarPositions(*this, ini);
    // These values are valid only after FormShow has read them, and a core exists only then. They
    // are written before StopEverything and before the core is released.
    if (core) {
        WriteDefaultBillet();
        ini.WriteBoolText("Data", "Expanded Cycles", Command("MenuCycleExpansion")->isChecked());
        ini.WriteBoolText(MainIniDefault, "PreParse", Command("MenuPreParse")->isChecked());
        ini.WriteInteger("last source", "last source", static_cast<int32_t>(SourceID));
        core->StopEverything();
    }
    StatUpdate->SetEnabled(false);
    StopCIMComms();
    CIMComms.reset();
    Recent.reset();
    if (core) {
        // BaseForm is cleared after the core is gone, so code running during its destruction can
        // still use the pointer.
        core.reset();
        BaseForm = nullptr;
    }
    BackGround.reset();
}

void TMillingMainForm::SetDefaultBilletSize(double X, double Y, double Z) {
    DefBilletX = X;
    DefBilletY = Y;
    DefBilletZ = Z;
    // The sizes may not stay as given: CheckBilletSize replaces those that do not fit the machine.
    CheckBilletSize();
}

bool TMillingMainForm::DefaultBilletSize(double& X, double& Y, double& Z) {
    X = static_cast<double>(DefBilletX);
    Y = static_cast<double>(DefBilletY);
    Z = static_cast<double>(DefBilletZ);
    return true;
}

void TMillingMainForm::CheckBilletSize() {
    // Size is a reference to the member, so the corrections in the loop change the window's own
    // values and not copies.
    struct Axis {
        long double& Size;
        double Travel;
        long double Default;
    };
    const Axis axes[] = {{DefBilletX, core ? core->XTravel : 0, 100},
                         {DefBilletY, core ? core->YTravel : 0, 100},
                         {DefBilletZ, core ? core->ZTravel : 0, 20}};
    for (const Axis& a : axes) {
        // A billet longer than the travel becomes half the travel: 500 on a travel of 300 gives
        // 150. The lower limit is tested after this, so a travel of 0 first gives a size of 0 and
        // then the default.
        if (core && a.Size > a.Travel) a.Size = a.Travel / 2;
        // Written so that a size that is not a number counts as too small.
        if (!(a.Size >= 1)) a.Size = a.Default;
    }
}

void TMillingMainForm::ReadDefaultBillet() {
    vcl::TMemIniFile& ini = MainIni();
    auto read = [&](const char* key, const std::string& def) {
        // Text that is not a number reads as 0, and WriteDefaultBillet does not write a size of 0
        // back.
        return static_cast<long double>(vcl::StrToFloatDef(ini.ReadString(MainIniDefault, key, def), 0));
    };
    // Until the user sets one, the machine's own default billet is the default billet.
    const TMaterial* m = core && core->MachData ? &core->MachData->Material : nullptr;
    auto size = [&](double machine, const char* otherwise) {
        // A machine default below 1 counts as not given. With a Default_X of 250 a missing "Billet
        // X" reads as 250, with 0.5 it reads as 100. A value the user has stored comes before
        // both.
        return m && machine >= 1 ? vcl::FloatToStr(machine) : std::string(otherwise);
    };
    DefBilletX = read("Billet X", size(m ? m->Default_X : 0, "100"));
    DefBilletY = read("Billet Y", size(m ? m->Default_Y : 0, "100"));
    DefBilletZ = read("Billet Z", size(m ? m->Default_Z : 0, "20"));
    DefBilletPosX = read("Billet X Pos", "0");
    DefBilletPosY = read("Billet Y Pos", "0");
}

void TMillingMainForm::WriteDefaultBillet() {
    vcl::TMemIniFile& ini = MainIni();
    auto text = [](long double v) { return vcl::FloatToStr(static_cast<double>(v)); };
    // A size of 0 means unset, so the stored text stays as it is. The positions further down are
    // always written, since 0 is an ordinary position.
    if (DefBilletX != 0) ini.WriteString(MainIniDefault, "Billet X", text(DefBilletX));
    if (DefBilletY != 0) ini.WriteString(MainIniDefault, "Billet Y", text(DefBilletY));
    if (DefBilletZ != 0) ini.WriteString(MainIniDefault, "Billet Z", text(DefBilletZ));
    ini.WriteString(MainIniDefault, "Billet X Pos", text(DefBilletPosX));
    ini.WriteString(MainIniDefault, "Billet Y Pos", text(DefBilletPosY));
}

// ---- Hand-over receiver ----------------------------------------------------------------------------

intptr_t TMillingMainForm::WMCopyData(const win::TCopyData& data) {
    // The sender gets 0 when the message is of another kind, when opening is locked at the moment,
    // or when the core does not exist yet.
    if (data.dwData != HandOverCopyDataId || !Command("MenuOpen")->isEnabled() || !core) return 0;
    // Doubled separators of the sender's text are one separator to the file system.
    const std::string name = win::ResolvePath(HandOverFileName(data));
    // A running program keeps its file: nothing is opened then, so nothing is cleared either.
    if (FileExists(name) && core->FCycleState == csStopped) core->SetMainCNCFileName("");
    // The second argument keeps a file that no source takes from being passed on to another
    // application.
    const bool opened = OpenCorrectFile(name, true);
    // The window comes to the front even when nothing was opened, since the user has just tried to
    // start the program.
    raise();
    activateWindow();
    return opened ? 1 : 0;
}

// ---- Essential files -------------------------------------------------------------------------------

void TMillingMainForm::ListMissing(vcl::TStringList& missing, const std::string& path,
                                   const std::string& description) {
    // A setting of "none" in upper or lower case says on purpose that there is no such file. An
    // empty path is no such statement and is listed as missing.
    if (Upper(FileNamePart(path)) == "NONE") return;
    if (FileExists(path)) return;
    missing.Add(description.empty() ? path : path + " : " + description);
}

// The tutor keypad opens and holds its port at start-up, so a keypad on the machine link's port
// leaves the controller unreachable: told at start-up with the two settings that name the port.
// The Ethernet controller (control type 100) holds no serial port.
void TMillingMainForm::CheckMachinePorts(const TRead_Machinedata_file& data) {
    const int32_t link = data.Communications.Com_Port;
    const int32_t keypad = data.InputDevices.Com_Port;
    if (data.Communications.ControlType == 100 || link <= 0 || keypad != link) return;
    vcl::MessageBox("COM" + std::to_string(link) + " is named by two settings of " + data.Machine_ini_name +
                        ":\r\"Communications\" \"Com Port\" (the milling machine) and \"Input/Output "
                        "Devices\" \"Com Port\" (the tutor key pad).\rPlease select a different com port "
                        "for one of them.",
                    "Com Port Configuration Error", vcl::MB_OK | vcl::MB_ICONWARNING);
}

bool TMillingMainForm::CheckFiles(std::string& reason) {
    // A missing file is only shown to the user and does not fail the check. False comes back for
    // three cases that stop the start: no machine list named, a list without machines, or a
    // machine definition that lacks required keys. The reason then holds the text for the user.
    reason.clear();
    vcl::TMemIniFile& ini = MainIni();
    const std::string app = NetUtil->Get_app_path();
    vcl::TStringList missing;
    // The cycle script is named as the cycle expansion reads it.
    for (const std::string& file :
         {win::ResolvePath("Language.txt", app), win::ResolvePath("translat.txt", app),
          TCycleExpand::CyclesFileName(), win::ResolvePath("Default1.ini", app),
          win::ResolvePath("Default2.ini", app), win::ResolvePath("Default3.ini", app)})
        ListMissing(missing, file, "");

    const std::string listSetting = ini.ReadString("directories", "machine list file", "");
    const std::string listFile = RealPath(listSetting, app);
    ListMissing(missing, listFile, "Machine list file");

    std::string active = Upper(ini.ReadString(MainIniDefault, "Active Machine", "Tamblet Pro"));
    if (active.empty()) active = "Tamblet Pro";

    // The settings named are those that were read: until the first save the main INI's content is
    // that of the INI beside the program, and the one it will be saved to may not exist yet.
    if (listSetting.empty()) {
        reason = "Cannot find Machine List File in:\r" + ini.FileName();
        return false;
    }

    // Both lists are filled in the same pass, so an index means the same machine in each.
    // CurrentMachineIndex changes only when the active machine is found in the list.
    MachineNameList.Clear();
    MachineDirList.Clear();
    vcl::TMemIniFile list(listFile);
    list.ReadSection("Millers", MachineNameList);
    for (int i = 0; i < MachineNameList.Count(); ++i) {
        MachineDirList.Add(list.ReadString("Millers", Upper(MachineNameList[i]), ""));
        if (Upper(MachineNameList[i]) == active) CurrentMachineIndex = i;
    }
    // The list is named as it lies on disk: its upper-cased name is another file here.
    if (MachineDirList.Count() == 0) {
        reason = "There are no machine config files listed in:\r" + listFile;
        return false;
    }
    CreateLegacyMachList();

    std::string folder = Upper(list.ReadString("Millers", active, ""));
    // The first machine's folder stands in when the active one has none. Entry 0 exists, since an
    // empty list has returned above.
    if (folder.empty()) folder = MachineDirList[0];
    if (core) core->MachSNO = ini.ReadString(MainIniDefault, "Active Machine Serial Number", "");

    // Machine folders are given relative to the machine list and not to the program. The folder
    // text is joined to the name as it stands, so it has to end with a separator.
    const std::string listFolder = FolderOf(listFile);
    const std::string machineIni = RealPath(folder + active + ".ini", listFolder);
    ListMissing(missing, machineIni, "Machine specific INI File : " + machineIni);
    if (core && core->MachData) {
        ListMissing(missing, core->MachData->InputDevices.TutorFile, "Tutor Data File");
    }
    // An offsets setting left empty means the default tooling file the core falls back to.
    for (auto [key, description] : {std::pair{"Work Offset File", "Work Offset File"},
                                    std::pair{"Tool Offset File", "Tool Offset File"},
                                    std::pair{"Library File", "Tool Library File"}}) {
        const std::string file = ini.ReadString("Offsets", key, "");
        if (!file.empty()) ListMissing(missing, RealPath(file, app), description);
    }
    if (core && core->MachData && core->MachData->Communications.ControlType < 11) {
        // "none" names no program: the controller runs its own from power-up.
        const std::string mint = core->MachData->Communications.Mint_File;
        // Either of two files will do: for "prog.mnt" the name tried first is "prog.52xx.mnt",
        // then "prog.mnt" itself. If both are absent, the first is the one reported.
        const std::string newStyle = fs::path(mint).replace_extension(".52xx.mnt").string();
        if (Upper(FileNamePart(mint)) != "NONE" && !FileExists(newStyle) && !FileExists(mint))
            ListMissing(missing, newStyle, "Mint Program file : " + newStyle);
    }
    if (core && core->MachData) CheckMachinePorts(*core->MachData);

    if (missing.Count() > 0) {
        // A hook, when set, receives the list in place of the dialog, and the start then does not
        // wait for a click.
        if (OnShowMissingFiles) {
            OnShowMissingFiles(missing);
        } else {
            TFile_warn warning(this);
            QStringList lines;
            for (int i = 0; i < missing.Count(); ++i)
                lines << QString::fromStdString(missing[i]);
            warning.List->setPlainText(lines.join('\n'));
            vclui::ShowModal(warning);
        }
    }
    // A definition without the keys that describe the machine would drive it on the reader's
    // defaults: the start goes no further.
    if (core && core->MachData && !core->MachData->MissingKeys.empty()) {
        reason =
            "The machine definition " + core->MachData->Machine_ini_name + " lacks the keys a machine needs:";
        for (const std::string& key : core->MachData->MissingKeys)
            reason += "\r" + key;
        return false;
    }
    return true;
}

void TMillingMainForm::RefreshCaption() {
    // This does more than its name says. It brings the window into line with the machine
    // definition, so it has to run after a change of machine: caption, materials, serial link
    // items, backplate item and tool changer field all depend on it.
    if (!core || !core->MachData) return;
    const std::string machine = core->MachData->machine;
    FCaption = QString::fromStdString("Cutvane CNC Milling  -  " + GetVersionNumber() + " - " + machine);
    ShowCaption();
    if (core->Materials) core->Materials->LoadFrom(core->FMaterialFile, machine);
    const TInputDevices& devices = core->MachData->InputDevices;
    SetControlVisible(mcCIMBaudRate, devices.CIMRS232);
    SetControlVisible(mcCIMComPort, devices.CIMRS232);
    // The old link is stopped before the new one starts, because the port or the baud rate may
    // have changed with the machine.
    StopCIMComms();
    StartCIMComms(devices.CIMComPort, devices.CIMBaudRate);
    const bool rack = core->MachData->Tool_Change.ToolRack;
    if (QAction* backplate = Command("MenuBackplate")) backplate->setVisible(rack);
    StatusField("ATCStatus")->setText(rack ? "ATC" : "");
}

// The caption: the window's own, and while a child window is maximised, its caption in brackets
// after it. Only the child shown now is named: a caption change made by the document area on a
// child's new caption is brought back to this.
void TMillingMainForm::ShowCaption() {
    // The caption is empty until RefreshCaption knows the machine; until then the window title is
    // left alone.
    if (FCaption.isEmpty()) return;
    QMdiSubWindow* child = mdiArea->activeSubWindow();
    // The active child may be none or not maximised, for example while the activation moves. The
    // list of children is then searched for one that is visible and maximised; if there is none,
    // the plain caption is used.
    if (child == nullptr || !child->isMaximized())
        for (QMdiSubWindow* w : mdiArea->subWindowList())
            if (w->isVisible() && w->isMaximized()) child = w;
    QString caption = FCaption;
    if (child != nullptr && child->isMaximized() && !child->windowTitle().isEmpty())
        caption += " - [" + child->windowTitle() + "]";
    // Setting the title raises a title change event, and changeEvent calls this method again. The
    // comparison ends that round when the title already fits, and the flag ends it while the title
    // is being set.
    if (windowTitle() == caption || FSettingCaption) return;
    FSettingCaption = true;
    setWindowTitle(caption);
    FSettingCaption = false;
}

void TMillingMainForm::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowTitleChange) ShowCaption();
}

// ---- The document area's background ---------------------------------------------------------------

void TMillingMainForm::GetMDIBckGrnd() {
    if (!BckGrndEnabled) return;
    if (!BackGround) BackGround = std::make_unique<QPixmap>();
    QImage picture;
    if (FileExists(BckGrndBitmap)) picture.load(QString::fromStdString(BckGrndBitmap));
    // A picture that is missing or cannot be read gives way to the built-in one.
    if (picture.isNull()) picture = DefaultMDIBackground();
    *BackGround = QPixmap::fromImage(picture);
}

void TMillingMainForm::PaintMDIBackground() {
    // Without a picture the area keeps its own plain background.
    if (!BckGrndEnabled || !BackGround || BackGround->isNull()) return;
    // From 400 pixels of width on, the picture is stretched over the whole area without keeping
    // its proportions; a narrower one is taken as a tile. The stretched copy fits one size only,
    // so eventFilter repaints it after a resize.
    if (BackGround->width() > 399) {
        const QSize area = mdiArea->viewport()->size();
        // Scaling to an empty size would give a null picture, so an area not yet laid out is
        // skipped.
        if (!area.isEmpty())
            mdiArea->setBackground(BackGround->scaled(area, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    } else {
        // A texture brush repeats the picture from the area's top left corner.
        mdiArea->setBackground(QBrush(*BackGround));
    }
}

bool TMillingMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (mdiArea != nullptr && watched == mdiArea->viewport() && event->type() == QEvent::Resize)
        PaintMDIBackground();
    // The resize is only observed here and goes on to the base class, so the area still handles
    // it.
    return QMainWindow::eventFilter(watched, event);
}

// ---- Menus, toolbars and status fields -------------------------------------------------------------

QAction* TMillingMainForm::AddCommand(QMenu* menu, const char* name, const QString& caption) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    // Menu commands and toolbar buttons share this map, so a name must be unique across both: a
    // second action with the same name would take the first one's place in Command.
    commands[name] = action;
    return action;
}

QToolBar* TMillingMainForm::AddToolbar(const char* name, const QString& caption) {
    QToolBar* bar = addToolBar(caption);
    bar->setObjectName(name);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // With this policy the bar reports a right click itself, and the main window's standard pop-up
    // for showing and hiding toolbars stays away.
    bar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(bar, &QWidget::customContextMenuRequested, this,
            [this, bar](const QPoint& pos) { ToolbarPopupFor(bar, pos); });
    toolbars[name] = bar;
    return bar;
}

QAction* TMillingMainForm::AddButton(QToolBar* bar, const char* name, const QString& caption,
                                     const QString& hint, int tag, bool toggle) {
    QAction* action = bar->addAction(caption);
    action->setObjectName(name);
    action->setToolTip(hint.isEmpty() ? caption : hint);
    // The tag is stored as the action's data; OutputClick reads it to tell the outputs apart, and
    // skipBlockClick keeps its on or off state there.
    action->setData(tag);
    action->setCheckable(toggle);
    commands[name] = action;
    return action;
}

QLabel* TMillingMainForm::AddStatusField(const char* name, const QString& hint) {
    auto* label = new QLabel(this);
    label->setObjectName(name);
    label->setToolTip(hint);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setAutoFillBackground(true);
    // The "Status" bar has to exist already, which is why CreateStatusBar registers it before
    // adding the first field.
    Toolbar("Status")->addWidget(label);
    statusFields[name] = label;
    return label;
}

void TMillingMainForm::CreateMenus() {
    QMenuBar* bar = menuBar();
    MenuFile = bar->addMenu("&File");
    MenuFile->menuAction()->setObjectName("File1");
    commands["File1"] = MenuFile->menuAction();
    connect(AddCommand(MenuFile, "MenuNew", "New..."), &QAction::triggered, this, [this] {
        if (core && core->theInput) core->theInput->New();
    });
    connect(AddCommand(MenuFile, "MenuOpen", "Open..."), &QAction::triggered, this,
            [this] { MenuOpenClick(); });
    // The hidden file-opening button the keypads' open command clicks.
    QAction* fileM = AddCommand(MenuFile, "FileM", "FileM");
    fileM->setVisible(false);
    connect(fileM, &QAction::triggered, this, [this] { MenuOpenClick(); });
    AddCommand(MenuFile, "MenuOpenProject", "Open Project...")->setVisible(false);
    MenuReOpen = MenuFile->addMenu("ReOpen");
    MenuReOpen->menuAction()->setObjectName("MenuReOpen");
    commands["MenuReOpen"] = MenuReOpen->menuAction();
    connect(AddCommand(MenuFile, "MenuSave", "Save"), &QAction::triggered, this, [this] {
        if (core && core->theInput) core->theInput->Save();
    });
    connect(AddCommand(MenuFile, "MenuSaveAs", "Save As..."), &QAction::triggered, this, [this] {
        if (!core || !core->theInput) return;
        const std::string name = core->theInput->SaveAs();
        if (name.empty()) return; // cancelled or not written: the program keeps its name
        core->SetMainCNCFileName(name);
        Recent->AddRecent(name);
    });
    AddCommand(MenuFile, "MenuSaveProject", "Save Project...")->setVisible(false);
    MenuSource = MenuFile->addMenu("Source");
    MenuSource->menuAction()->setObjectName("MenuSourceMenu");
    commands["MenuSourceMenu"] = MenuSource->menuAction();
    AddCommand(MenuFile, "MenuPreParse", "Program Pre-Scan")->setCheckable(true);
    MenuFile->addSeparator();
    connect(AddCommand(MenuFile, "MenuExit", "Exit"), &QAction::triggered, this, [this] { close(); });

    MenuSetup = bar->addMenu("&Setup");
    MenuSetup->menuAction()->setObjectName("Setup1");
    commands["Setup1"] = MenuSetup->menuAction();
    QMenu* units = MenuSetup->addMenu("Units");
    unitsGroup = new QActionGroup(this);
    QAction* metric = AddCommand(units, "MenuMetric", "Metric");
    QAction* inch = AddCommand(units, "MenuInch", "Inch");
    for (QAction* a : {metric, inch}) {
        a->setCheckable(true);
        unitsGroup->addAction(a);
    }
    connect(metric, &QAction::triggered, this, [this] { SelectUnits(Metric); });
    connect(inch, &QAction::triggered, this, [this] { SelectUnits(Inch); });
    QMenu* view = MenuSetup->addMenu("View");
    QAction* expansion = AddCommand(view, "MenuCycleExpansion", "Cycle Expansion");
    expansion->setCheckable(true);
    connect(expansion, &QAction::triggered, this, [this, expansion] {
        // The menu already flipped the mark; the command flips it itself.
        expansion->setChecked(!expansion->isChecked());
        CycleExpansionClick();
    });
    QAction* dde = AddCommand(view, "MenuDDE", "DDE Connection...");
    dde->setVisible(false);
    connect(dde, &QAction::triggered, this, [this] { MenuDDECnctClick(); });
    QMenu* execute = MenuSetup->addMenu("Execute Mode");
    executeGroup = new QActionGroup(this);
    QAction* continuous = AddCommand(execute, "MenuContinuous", "Continuous");
    QAction* step = AddCommand(execute, "MenuStep", "Step");
    for (QAction* a : {continuous, step}) {
        a->setCheckable(true);
        executeGroup->addAction(a);
    }
    continuous->setChecked(true);
    // The menu items go the way of the toolbar button: they set its mark and then call the
    // button's handler, which reads the mark. setChecked alone raises no triggered signal, so the
    // handler runs once.
    auto selectMode = [this](bool single) {
        QAction* cont = Command("progCont");
        if (cont->isChecked() != single) cont->setChecked(single);
        progContClick();
    };
    connect(continuous, &QAction::triggered, this, [selectMode] { selectMode(false); });
    connect(step, &QAction::triggered, this, [selectMode] { selectMode(true); });
    QAction* warn = AddCommand(execute, "WarnOnPlay", "Warn On Play");
    warn->setCheckable(true);
    // The toggled signal also comes when code changes the mark, so a change made through
    // SetControlDown or WarnUserClick is stored as well.
    connect(warn, &QAction::toggled, this,
            [](bool on) { MainIni().WriteBool(MainIniDefault, "Warn ON Play", on); });
    QMenu* toolbarsMenu = MenuSetup->addMenu("ToolBars");
    connect(AddCommand(toolbarsMenu, "MenuToolbarsView", "View..."), &QAction::triggered, this,
            [this] { ToolbarsViewClick(); });
    for (int level = 1; level <= 3; ++level) {
        const std::string name = "SetDefaultToolBar" + std::to_string(level);
        QAction* item = AddCommand(toolbarsMenu, name.c_str(), QString("Load Level %1 Defaults").arg(level));
        item->setData(level);
        connect(item, &QAction::triggered, this, [this, level] { SetDefaultToolBar11Click(level); });
    }
    QMenu* materials = MenuSetup->addMenu("Materials");
    materials->menuAction()->setObjectName("Materials1");
    commands["Materials1"] = materials->menuAction();
    connect(AddCommand(materials, "MenuLoadMaterials", "Load"), &QAction::triggered, this, [this] {
        if (core) core->MenuLoadMaterialsClick(this);
    });
    connect(AddCommand(materials, "MenuSaveMaterials", "Save"), &QAction::triggered, this, [this] {
        if (core) core->MenuSaveMaterialsClick(this);
    });
    connect(AddCommand(materials, "MenuEditMaterials", "Edit Materials..."), &QAction::triggered, this,
            [this] {
                if (core) core->MenuEditMaterialsClick(this);
            });
    connect(AddCommand(MenuSetup, "MenuEthernetConfig", "Ethernet Configuration..."), &QAction::triggered,
            this, [this] { ShowEthernetConfiguration(this); });
    QAction* restoreOffsets = AddCommand(MenuSetup, "RestoreOffsets1", "Restore Offsets...");
    restoreOffsets->setVisible(false);
    connect(restoreOffsets, &QAction::triggered, this, [this] {
        if (core) core->RestoreOffsetsClick(this);
    });
    connect(AddCommand(MenuSetup, "MenuMachineParams", "Setup Machine Parameters..."), &QAction::triggered,
            this, [this] {
                if (!core) return;
                // The dialog can change the machine definition, and RefreshCaption then carries
                // the change to the items that depend on it.
                core->SetupClick(this);
                RefreshCaption();
            });
    connect(AddCommand(MenuSetup, "MenuJogKeys", "Jog Keys..."), &QAction::triggered, this, [this] {
        if (core && CheckPassword()) core->SetupJogKeys();
    });
    AddCommand(MenuSetup, "MenuBackplate", "Setup Backplate Position")->setVisible(false);
    QAction* debugIO = AddCommand(MenuSetup, "MenuDebugIO", "Debug Machine I/O");
    debugIO->setCheckable(true);
    debugIO->setEnabled(false);
    connect(debugIO, &QAction::triggered, this, [this] {
        if (core) core->ShowHideDebugMachine();
    });
    connect(AddCommand(MenuSetup, "Searchformachine", "Search for machine . . ."), &QAction::triggered, this,
            [this] { SearchformachineClick(); });
    CreateCIMMenus();
    QAction* scanLaser = AddCommand(MenuSetup, "MenuScanLaser", "Scan from Laser");
    scanLaser->setEnabled(false);
    scanLaser->setCheckable(true);

    MenuWindows = bar->addMenu("&Windows");
    // The menus of the active MDI child (the editor's group 2) go in before these.
    vclui::SetMenuGroup(MenuWindows, 5);
    connect(AddCommand(MenuWindows, "MenuCascade", "Cascade"), &QAction::triggered, this,
            [this] { mdiArea->cascadeSubWindows(); });
    connect(AddCommand(MenuWindows, "MenuTile", "Tile"), &QAction::triggered, this, [this] {
        // Tiling arranges the documents inside the area they have; children whose least size
        // does not fit must not make the window grow past its screen and push the panels off it.
        const QRect before = geometry();
        mdiArea->tileSubWindows();
        // The position is put back in the next round of the event loop, when the layout caused by
        // tiling has taken effect. A maximised or full-screen window has no free size to restore.
        QTimer::singleShot(0, this, [this, before] {
            if (!isMaximized() && !isFullScreen() && geometry() != before) setGeometry(before);
        });
    });

    MenuUtilities = bar->addMenu("&Utilities");
    vclui::SetMenuGroup(MenuUtilities, 5);
    vclui::InstallMenuMerging(bar, mdiArea);
    MenuUtilities->menuAction()->setObjectName("Utilities1");
    connect(AddCommand(MenuUtilities, "MenuConfigUtilities", "Configure &Utilities..."), &QAction::triggered,
            this, [this] { MenuConfigUtilitiesClick(); });
    commands["Utilities1"] = MenuUtilities->menuAction();

    CreateSetupAndHelpCommands();

    ToolbarPopupMenu = new QMenu(this);
    QAction* icons = AddCommand(ToolbarPopupMenu, "ToolBarIcons", "ToolBar Icons");
    QAction* captions = AddCommand(ToolbarPopupMenu, "ToolBarCaptions", "ToolBar Captions");
    icons->setCheckable(true);
    captions->setCheckable(true);
    // The choice is kept as a property of the bar that was right-clicked last, 2 for on and 0 for
    // off. ToolbarPopupFor reads it back to tick the item the next time.
    connect(icons, &QAction::triggered, this, [this](bool on) {
        if (ToolBarPopup) ToolBarPopup->setProperty("Icon", on ? 2 : 0);
    });
    connect(captions, &QAction::triggered, this, [this](bool on) {
        if (ToolBarPopup) ToolBarPopup->setProperty("CaptionV", on);
    });
}

void TMillingMainForm::CreateToolbars() {
    QToolBar* file = AddToolbar("Toolbar_File_Control", "File Control");
    const char* names[] = {"startbutton", "pauseButton", "stopbutton", "rewindbutton"};
    const char* captions[] = {"Start", "Pause", "Stop", "Rewind"};
    // The tags 1 to 4 are the cases of ToolbarbuttonClick, so the order of the names here has to
    // match them. The buttons stay disabled until a program is opened.
    for (int tag = 1; tag <= 4; ++tag) {
        QAction* b = AddButton(file, names[tag - 1], captions[tag - 1], "", tag, false);
        b->setEnabled(false);
        connect(b, &QAction::triggered, this, [this, tag] { ToolbarbuttonClick(tag); });
    }
    // Holding the Start button repeats its click, which in single step asks for line after line.
    // In continuous mode Start disables itself once a run begins.
    if (auto* start = qobject_cast<QToolButton*>(file->widgetForAction(Command("startbutton"))))
        start->setAutoRepeat(true);

    QToolBar* outputs = AddToolbar("Toolbar_output", "Outputs");
    // The order of this bar matters: CycleStateChanged treats its first two entries differently
    // from the rest by their index, so a button inserted in front of them would shift that rule.
    AddButton(outputs, "sim2d3d_Output", "2D-3D Sim.", "Show 3D simulation window", 6, true);
    AddButton(outputs, "Comp_output", "Compiled", "Select Compiled Output", 2, true)->setVisible(false);
    AddButton(outputs, "Post_output", "Post Output", "Select Post Processor output", 3, true)
        ->setVisible(false);
    outputs->addSeparator();
    AddButton(outputs, "VR_Output", "VR Machine", "Select virtual machine", 0, true);
    AddButton(outputs, "Mach_output", "Machine", "Select real machine", 1, true);
    machineGroup = new QActionGroup(this);
    // At most one of the two machines can be down, and clicking the one that is down releases it.
    // An ordinary exclusive group would not allow both to be up, which is how a machine is
    // disconnected.
    machineGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    machineGroup->addAction(Command("VR_Output"));
    machineGroup->addAction(Command("Mach_output"));
    for (const char* name : {"sim2d3d_Output", "Comp_output", "Post_output"})
        connect(Command(name), &QAction::triggered, this, [this, name] { OutputClick(Command(name)); });
    for (const char* name : {"VR_Output", "Mach_output"})
        connect(Command(name), &QAction::triggered, this, [this, name] { MachineClick(Command(name)); });

    AddToolbar("dataInfo", "Modal Data");
    AddToolbar("Toolbar_Utilities", "Utilities");
    connect(AddButton(Toolbar("Toolbar_Utilities"), "UtilityBrowseButt", "New Utility >", "", 0, false),
            &QAction::triggered, this, [this] { MenuConfigUtilitiesClick(); });

    QToolBar* options = AddToolbar("toolbar_modal", "Options");
    connect(AddButton(options, "UnitButt", "Units", "", 0, false), &QAction::triggered, this,
            [this] { UnitButtClick(); });
    connect(AddButton(options, "mat_offset", "Offsets/Tools", "Show tool and offset editor window", 0, true),
            &QAction::triggered, this, [this] {
                if (core) core->WorkPieceOffsetClick(this);
            });
    connect(AddButton(options, "skipBlock", "Block Skip ", "Switch Block skip On or Off", 0, true),
            &QAction::triggered, this, [this] { skipBlockClick(); });
    connect(AddButton(options, "progCont", "Continuous", "Switch between continuous and step mode ", 0, true),
            &QAction::triggered, this, [this] { progContClick(); });
    options->addSeparator();
    connect(AddButton(options, "BlockSearchButt", "Block Search", "", 0, true), &QAction::triggered, this,
            [this](bool down) { BlockSearchButtClick(down); });
    connect(AddButton(options, "InfoButt", "Program Info", "Show quick details about the current CNC program",
                      0, true),
            &QAction::triggered, this, [this](bool down) {
                if (core) core->ShowProgInfo(down);
            });
    AddButton(options, "ScanFromLaserButt", "Lumetra 3D", "Run the 3D Scanning Wizard", 0, true)
        ->setEnabled(false);
    AddButton(options, "optStopBtn", "Optional Stop",
              "Activate optional stop (Programming M01 will pause program execution when active)", 0, true);
}

// "Scan from Laser" and "Lumetra 3D": usable exactly while "Machine" is down, pressed while the scanner
// window exists.
void TMillingMainForm::CreateScannerCommands() {
    QAction* machine = Command("Mach_output");
    for (const char* name : {"MenuScanLaser", "ScanFromLaserButt"}) {
        QAction* a = Command(name);
        if (!a) continue;
        a->setEnabled(machine && machine->isChecked());
        connect(a, &QAction::triggered, this, [this] { vcl::Guarded([this] { ScanFromLaserClick(); }); });
        // toggled also fires when MachineClick corrects the mark after a failed connection, so the
        // scanner commands follow the real outcome and not the click.
        if (machine) connect(machine, &QAction::toggled, a, &QAction::setEnabled);
    }
}

void TMillingMainForm::ShowScannerPressed() {
    // A click has already flipped the mark of the action clicked, and only of that one. Both are
    // set here from the window's existence, so menu and button agree.
    for (const char* name : {"MenuScanLaser", "ScanFromLaserButt"})
        if (QAction* a = Command(name)) a->setChecked(ScannerForm != nullptr);
}

void TMillingMainForm::ScanFromLaserClick() {
    // The command is a switch: with the window open it closes it, but not during a scan, and the
    // mark is then simply put back.
    if (ScannerForm) {
        if (!ScannerForm->Scanning()) {
            delete ScannerForm;
            // The form holds a plain pointer to this object, so it is released only after the form
            // is gone.
            ScanMachine.reset();
        }
        ShowScannerPressed();
        return;
    }
    ScanMachine.reset();
    if (core) {
        // Only a TMachLink can drive the scan. With another kind of link, or none, the cast gives
        // null and the scanner window opens without a machine.
        auto* link = dynamic_cast<TMachLink*>(core->TheMachine.get());
        if (link && core->Convert && core->MachData)
            ScanMachine = std::make_unique<TLinkScanMachine>(*link, *core->Convert, *core->MachData);
    }
    ScannerForm = new TScannerForm;
    ScannerForm->theMachine = ScanMachine.get();
    // This covers the window being closed by other means than the command, so the pointer and the
    // marks never refer to a window that no longer exists.
    connect(ScannerForm, &QObject::destroyed, this, [this] {
        ScannerForm = nullptr;
        ShowScannerPressed();
    });
    vclui::ShowMDIChild(ScannerForm, this, vclui::biNone);
    ScannerForm->show();
    ShowScannerPressed();
    ScannerForm->Init();
}

void TMillingMainForm::CreateStatusBar() {
    QToolBar* status = new QToolBar("Status", this);
    status->setObjectName("Status");
    status->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    addToolBar(Qt::BottomToolBarArea, status);
    // Being in this map makes the status bar one of the toolbars for SetDocksVisible and
    // HideButtons. AddStatusField finds it here, so this line comes before the first field.
    toolbars["Status"] = status;
    AddStatusField("UnitStatus", "Current Display Units");
    AddStatusField("ContStat", "Continuous Cycle or Single-Step Cycle");
    AddStatusField("BlockSkipStat", "Block Skip Status");
    AddStatusField("CycleTimeStat", "Time machine has been running in cycle")
        ->setText(" Cycle time 00:00:00 ");
    AddStatusField("FileStat", "Current CNC file name");
    AddStatusField("MessageStat", "Error messages are displayed here")->setText("   ");
    AddStatusField("OffsetStat", "Currently active workoffsets");
    AddStatusField("ATCStatus", "Error messages are displayed here");
}

QAction* TMillingMainForm::Command(const std::string& name) const {
    auto it = commands.find(name);
    // An unknown name gives null. Many callers use the result at once, so renaming a command means
    // changing the places that look it up.
    return it == commands.end() ? nullptr : it->second;
}

QToolBar* TMillingMainForm::Toolbar(const std::string& name) const {
    auto it = toolbars.find(name);
    return it == toolbars.end() ? nullptr : it->second;
}

QLabel* TMillingMainForm::StatusField(const std::string& name) const {
    auto it = statusFields.find(name);
    return it == statusFields.end() ? nullptr : it->second;
}

void TMillingMainForm::EnableToolbar(QToolBar* bar, bool enable) {
    // The actions are switched one by one, which overwrites their own states. SetControlEnabled
    // switches the file control bar as a whole when those states have to survive.
    for (QAction* a : bar->actions())
        a->setEnabled(enable);
}

void TMillingMainForm::SetEnabled(const char* name, bool enable) {
    if (QAction* a = Command(name)) a->setEnabled(enable);
}

bool TMillingMainForm::IsDown(const char* name) const {
    QAction* a = Command(name);
    return a && a->isChecked();
}

void TMillingMainForm::LoadButtonPictures() {
    ButtonList = LoadImageList(ButtonResource("BIGBUTTS"), ButtonTransparentColour);
    // A list that did not load is reported, and the window goes on: the picture lookup below then
    // gives empty icons, and the captions remain.
    if (ButtonList.empty()) vcl::ShowMessage("Big Button Res file not loaded");
    SmallButtonList = LoadImageList(ButtonResource("SMALLBUTTS"), ButtonTransparentColour);
    if (SmallButtonList.empty()) vcl::ShowMessage("Small button Res file not-loaded");
    auto picture = [](const std::vector<QPixmap>& list, const char* button) {
        const int index = ButtonPictureIndex(button);
        // A button without a picture, or an index past the end of the list, gets an empty icon.
        return index >= 0 && index < static_cast<int>(list.size()) ? QIcon(list[index]) : QIcon();
    };
    // The toolbars' buttons show the large pictures with their captions below; the look stays as it
    // is whatever the toolbar pop-up's "ToolBar Icons" and "ToolBar Captions" say.
    for (const char* name :
         {"Toolbar_File_Control", "Toolbar_output", "Toolbar_Utilities", "toolbar_modal"}) {
        QToolBar* bar = Toolbar(name);
        bar->setIconSize(QSize(BigButtonSize, BigButtonSize));
        bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        for (QAction* a : bar->actions())
            if (!a->isSeparator()) a->setIcon(picture(ButtonList, a->objectName().toUtf8().constData()));
    }
    // The menu commands that do what a button does show its small picture.
    for (auto [item, button] : {std::pair{"MenuScanLaser", "ScanFromLaserButt"},
                                std::pair{"MenuConfigUtilities", "UtilityBrowseButt"}})
        if (QAction* a = Command(item)) a->setIcon(picture(SmallButtonList, button));
}

void TMillingMainForm::CreateMachinePopup() {
    MachinePopupMenu = new QMenu(this);
    QAction* warnUser = AddCommand(MachinePopupMenu, "WarnUserWhenPlay", "Warn User When Play is Pressed");
    warnUser->setCheckable(true);
    connect(warnUser, &QAction::triggered, this, [this] { WarnUserClick(); });
    QWidget* button = Toolbar("Toolbar_output")->widgetForAction(Command("Mach_output"));
    if (button == nullptr) return;
    // The button's own pop-up takes the right mouse button instead of the toolbar's.
    button->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(button, &QWidget::customContextMenuRequested, this, [this, button, warnUser](const QPoint& pos) {
        // The tick is read from the settings each time the pop-up opens, as the value can change
        // through other commands in between.
        warnUser->setChecked(MainIni().ReadBool(MainIniDefault, "Warn ON Play", true));
        MachinePopupMenu->popup(button->mapToGlobal(pos));
    });
}

void TMillingMainForm::WarnUserClick() {
    // The item turns the warning on, never off: it brings back a warning that "Don't ask me again"
    // turned off. Setup > Execute Mode > "Warn On Play" switches it either way.
    MainIni().WriteBool(MainIniDefault, "Warn ON Play", true);
    Command("WarnOnPlay")->setChecked(true);
    Command("WarnUserWhenPlay")->setChecked(true);
}

void TMillingMainForm::ToolbarPopupFor(QToolBar* bar, const QPoint& pos) {
    static const char* const withPopup[] = {"Toolbar_File_Control", "Toolbar_output", "Toolbar_Utilities",
                                            "toolbar_modal"};
    // Only these four bars have the pop-up; a right click on the others, such as the modal data,
    // does nothing.
    if (std::none_of(std::begin(withPopup), std::end(withPopup),
                     [bar](const char* n) { return bar->objectName() == n; }))
        return;
    // The bar is remembered before the pop-up opens, because the handlers of its two items act on
    // whichever bar is stored here.
    ToolBarPopup = bar;
    Command("ToolBarCaptions")->setChecked(bar->property("CaptionV").toBool());
    Command("ToolBarIcons")->setChecked(bar->property("Icon").toInt() != 0);
    ToolbarPopupMenu->popup(bar->mapToGlobal(pos));
}

// ---- Source menu -----------------------------------------------------------------------------------

void TMillingMainForm::BuildSourceMenu() {
    vcl::TMemIniFile& ini = MainIni();
    vcl::TStringList keys;
    ini.ReadSection("source", keys);
    MenuSource->clear();
    Inputs.clear();
    const int32_t last = ini.ReadInteger("last source", "last source", 2);
    const bool cutvane6 = NetUtil->get_EXE_Name() == "CUTVANE6";
    QAction* selected = nullptr;
    for (int p = 0; p < keys.Count(); ++p) {
        // The key is the caption and its value the source's number. A number of 0 or less leaves
        // the entry out of the menu.
        const int32_t number = ini.ReadInteger("source", keys[p], p);
        if (number <= 0) continue;
        QAction* item = MenuSource->addAction(QString::fromStdString(keys[p]));
        item->setObjectName(QString("MenuSource%1").arg(p + 1));
        item->setData(number);
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, item] { SourceSelectClick(item); });
        // A hidden entry is still part of the menu, so it can be chosen as the last source and
        // OpenCorrectFile can still match it.
        if (cutvane6 && (number == iFanuc21i || number == iFanucOM || number == iEdgeCAM))
            item->setVisible(false);
        if (number == last && !selected) selected = item;
        Inputs.push_back(static_cast<TInputs>(number));
    }
    // Selecting goes through the click handler, so the core gets its source the same way as from
    // the user. If no entry has the stored number, no source is selected here.
    if (selected) SourceSelectClick(selected);
}

void TMillingMainForm::SourceSelectClick(QAction* item) {
    // The core must exist by now. The item's number becomes SourceID, which OpenCorrectFile
    // compares and FormDestroy stores for the next start.
    SourceID = static_cast<uint32_t>(item->data().toInt());
    for (QAction* a : MenuSource->actions())
        a->setChecked(false);
    item->setChecked(true);
    core->SelectSource(static_cast<TInputs>(SourceID));
    core->OnFinish() = [this](void* Sender) { InputFinished(Sender); };
    // The main program moves along to the newly selected source. This call can lead back here from
    // OpenCorrectFile, whose test for an unchanged name ends the round.
    if (!core->MainCNCFileName().empty()) OpenCorrectFile(core->MainCNCFileName());
    if (SourceID == iCompiled || SourceID == iEdgeCAM) {
        // The info window is closed before its button is disabled, because a disabled action
        // ignores trigger.
        if (IsDown("InfoButt")) Command("InfoButt")->trigger();
        SetEnabled("InfoButt", false);
        SetEnabled("MenuPreParse", false);
    } else {
        SetEnabled("MenuPreParse", true);
        SetEnabled("InfoButt", core->MachineKind != mlSimulated);
    }
}

// ---- Hidden buttons and toolbar levels -------------------------------------------------------------

void TMillingMainForm::HideButtons() {
    vcl::TStringList keys;
    MainIni().ReadSection("Hidden Buttons", keys);
    // Only the keys of the section count, their values are not looked at. The names are compared
    // with the actions of all toolbars, so a key without a matching button has no effect.
    for (int i = 0; i < keys.Count(); ++i)
        for (auto& [name, bar] : toolbars)
            for (QAction* a : bar->actions())
                if (win::SameName(a->objectName().toStdString(), keys[i])) a->setVisible(false);
}

void TMillingMainForm::SaveHiddenButtons() {
    vcl::TMemIniFile& ini = MainIni();
    // The section is emptied first; a button shown again would otherwise keep its old entry and
    // vanish at the next start.
    ini.EraseSection("Hidden Buttons");
    for (auto& [name, bar] : toolbars)
        for (QAction* a : bar->actions())
            if (!a->isSeparator() && !a->objectName().isEmpty() && !a->isVisible())
                ini.WriteString("Hidden Buttons", a->objectName().toStdString(), "0");
}

bool TMillingMainForm::CheckPassword() {
    // Without a hook the answer is no, so protected commands stay closed until FormShow has set
    // one.
    return OnCheckPassword && OnCheckPassword() == 1;
}

void TMillingMainForm::ToolbarsViewClick() {
    // The hidden-button list changes only through the dialog, so it is saved only when the dialog ran.
    if (!CheckPassword()) return;
    if (OnToolbarSetup) {
        OnToolbarSetup();
    } else {
        TToolbar_SetupForm setup(this);
        setup.FillTree(this);
        vclui::ShowModal(setup);
    }
    SaveHiddenButtons();
}

void TMillingMainForm::SetDefaultToolBar11Click(int32_t level) {
    if (!CheckPassword()) return;
    QToolBar* file = Toolbar("Toolbar_File_Control");
    // A level brings its own toolbar layout, but whether the run controls are showing is kept from
    // before the load.
    const bool fileVisible = file->isVisible();
    const std::string levelFile =
        win::ResolvePath("default" + std::to_string(level) + ".ini", NetUtil->Get_app_path());
    vcl::TMemIniFile layout(levelFile);
    MemIniLoadToolbarPositions(*this, layout);
    MemIniLoadToolbarPositions(*this, layout);
    file->setVisible(fileVisible);
    ToolBarsLoaded = true;
}

// ---- Units, view and outputs -----------------------------------------------------------------------

void TMillingMainForm::SelectUnits(TUnits units) {
    // The core is told only about a real change, while the display is refreshed in both cases so
    // that the menu mark and the status field agree with the core.
    if (core && core->Units() != units) core->SetUnits(units);
    UpdateInchMMDisplay();
}

void TMillingMainForm::BlockSearchButtClick(bool down) {
    // The core's answer decides the button's mark and not the click: if the window does not open,
    // the button comes up again and the source menu stays usable.
    const bool open = core && core->ShowBlockSearch(down);
    SetControlDown(mcBlockSearch, open);
    // The source stays while the window works on it.
    SetControlEnabled(mcSourceMenu, !open);
}

void TMillingMainForm::UnitButtClick() {
    if (!core) return;
    SelectUnits(core->Units() == Metric ? Inch : Metric);
}

void TMillingMainForm::CycleExpansionClick() {
    QAction* item = Command("MenuCycleExpansion");
    // The method flips the mark itself, so callers whose click or setting has already changed it
    // must turn it back first.
    item->setChecked(!item->isChecked());
    if (core) core->ShowCycleExpansion = item->isChecked();
}

void TMillingMainForm::OutputClick(QAction* button) {
    if (!core) return;
    switch (button->data().toInt()) {
    case 2:
        core->ShowCompiled(button->isChecked());
        break;
    case 3:
        core->ShowGeneric(button->isChecked());
        break;
    case 6: {
        bool show = button->isChecked();
        core->Show2D3D(show);
        button->setChecked(show);
        break;
    }
    default:
        // A button with a tag that has no case here opens nothing, so its mark is taken back.
        button->setChecked(false);
        break;
    }
}

void TMillingMainForm::MachineClick(QAction* button) {
    if (!core) {
        button->setChecked(false);
        return;
    }
    if (button->objectName() == "VR_Output") {
        // Down opens the simulated machine, up closes it; without it no machine link is left.
        const bool on = button->isChecked();
        core->ShowMorvisMachine(on);
        // The button stays down only if the core really ended up with the simulated machine; an
        // attempt that failed lets it come up.
        button->setChecked(on && core->MachineKind == mlSimulated);
        return;
    }
    // Down connects the real machine, up disconnects it (after asking); the button shows the outcome.
    const bool connected = core->ShowRealMachine(button->isChecked(), true);
    button->setChecked(connected);
}

// ---- Run controls ----------------------------------------------------------------------------------

void TMillingMainForm::ToolbarbuttonClick(int32_t tag) {
    if (!core) return;
    // All four buttons are enabled first, and the cases then switch off those that do not apply. A
    // start that is refused along the way returns with them enabled.
    EnableToolbar(Toolbar("Toolbar_File_Control"), true);
    switch (tag) {
    case 1: {
        if (core->MachineKind == mlReal && !CheckToolBackPlate(false)) return;
        if (core->SingleBlockState) core->DoNextLine = true;
        // The flag is set by Stop on the real machine. Answering Yes clears it and goes on;
        // answering No keeps it, so the question comes again at the next start. Rewind clears it
        // without a question.
        if (StoppedInTurbo) {
            StoppedInTurbo =
                vcl::MessageDlg(
                    "You stopped the program without rewinding\rContinuing execution will mean losing "
                    "programmed moves\r\rUse block search to re-start mid way through a program.\r\r"
                    "Do you wish to continue anyway ?",
                    vcl::mtWarning, vcl::mbYesNo) != vcl::mrYes;
            if (StoppedInTurbo) return;
        }
        // The core's answer has three outcomes: 0 reloads the main program and the start goes on,
        // 1 stops through the Stop case and gives up, and anything else means that no more
        // questions are needed until a program is opened or rewound.
        if (!FloppyWarningSet) {
            switch (core->FloppyWarning()) {
            case 0:
                OpenCorrectFile(core->MainCNCFileName());
                break;
            case 1:
                ToolbarbuttonClick(3);
                return;
            default:
                FloppyWarningSet = true;
                break;
            }
        }
        if (!core->AreDatumsSet() &&
            vcl::MessageDlg(
                "Your Datum positions are not set\r\rPlease check that you have positioned your workpiece\r"
                "and set the workpiece offsets correctly.\r\rTIP - Use the blue quick program information "
                "button to validate your offsets\r\rDo you want to try to continue anyway ?",
                vcl::mtWarning, {vcl::mbYes, vcl::mbNo, vcl::mbHelp}, 871) != vcl::mrYes)
            return;
        // In single step Start stays usable, because it also asks for the next line, and Pause has
        // no use. In a continuous run Start and Rewind are locked until the run pauses or ends.
        if (core->SingleBlockState) {
            SetEnabled("pauseButton", false);
        } else {
            SetEnabled("startbutton", false);
            SetEnabled("rewindbutton", false);
        }
        StatUpdate->SetEnabled(true);
        StoppedInTurbo = false;
        core->CycleStart();
        break;
    }
    case 2:
        StatUpdate->SetEnabled(false);
        SetEnabled("pauseButton", false);
        core->CyclePause();
        SetEnabled("startbutton", true);
        SetEnabled("rewindbutton", false);
        break;
    case 3:
        StatUpdate->SetEnabled(false);
        // The bar was enabled as a whole above, so Pause has to be taken out again when the run is
        // stopped.
        SetEnabled("pauseButton", false);
        core->CycleStop();
        SetMessageStat("", "");
        UpdateStatusBar();
        if (core->MachineKind == mlReal) StoppedInTurbo = true;
        break;
    case 4:
        FloppyWarningSet = false;
        StoppedInTurbo = false;
        // With CycleTime at 0, the next tick takes the current time as the start, and the clock
        // runs from 00:00:00 again. Pause does not reset it, so the time of a pause counts in.
        CycleTime = 0;
        StatUpdate->SetEnabled(false);
        SetEnabled("rewindbutton", false);
        core->CycleRewind();
        SetEnabled("startbutton", true);
        break;
    default:
        return;
    }
    TBasicInput* input = core->theInput;
    // At the end of the program there is nothing left to start until it is rewound. Single step
    // and a paused run are left out of this.
    if (input && input->GetInputPos() == csEnd && !core->SingleBlockState && core->FCycleState != csPaused)
        SetEnabled("startbutton", false);
    // A machine used by hand, not in auto mode, with no output window open and the run stopped,
    // gets Start back even at the end of the program. Rewind joins it when the program is not at
    // its beginning.
    bool outputs = false;
    for (int slot : {oCompiled, oGeneric, oOpenGL, oDraw2D3D})
        outputs = outputs || core->Outputs[slot] != nullptr;
    if (core->TheMachine && core->TheMachine->Mode() != modeAuto && !outputs &&
        core->FCycleState == csStopped) {
        SetEnabled("startbutton", true);
        if (!input || input->GetInputPos() != csBegin) SetEnabled("rewindbutton", true);
    }
    // The simulated machine excludes the real machine and the 2D-3D simulation, and each of those
    // excludes the simulated machine, so the rival buttons are locked while one is down.
    if (IsDown("VR_Output")) {
        SetEnabled("Mach_output", false);
        SetEnabled("sim2d3d_Output", false);
    }
    if (IsDown("Mach_output")) SetEnabled("VR_Output", false);
    if (IsDown("sim2d3d_Output")) SetEnabled("VR_Output", false);
}

void TMillingMainForm::progContClick() {
    if (!core) return;
    const bool single = IsDown("progCont");
    core->SetSingleBlock(single);
    ChangeStepMode();
    // Leaving single step lets a run that waits for its next step go on continuously; it is not
    // paused, and its Start and Rewind are not usable while it runs.
    if (!single && core->FCycleState == csRunning) {
        SetEnabled("startbutton", false);
        SetEnabled("rewindbutton", false);
    }
    // Changing the mode changes nothing in the cycle state, so no report would come from the core;
    // calling the handler here works out again which commands are usable.
    CycleStateChanged(this);
}

void TMillingMainForm::ChangeStepMode() {
    if (!core) return;
    QAction* cont = Command("progCont");
    // The state comes from the core and not from the button, so the mark, caption, status field
    // and menu item all follow what the core really does.
    const bool single = core->SingleBlockState;
    cont->setChecked(single);
    if (single) {
        cont->setText("Single Step");
        SetContinuousStat(false);
        Command("MenuStep")->setChecked(true);
    } else {
        cont->setText("Continuous");
        SetEnabled("pauseButton", true);
        SetContinuousStat(true);
        Command("MenuContinuous")->setChecked(true);
    }
}

void TMillingMainForm::skipBlockClick() {
    QAction* skip = Command("skipBlock");
    // The tag holds the real state, because the click has already flipped the button's mark. A tag
    // of 0 becomes 1, and then the mark, the status field and the core all get the new value.
    const int tag = skip->data().toInt() == 1 ? 0 : 1;
    skip->setData(tag);
    skip->setChecked(tag == 1);
    SetBlockSkipStat(tag == 1);
    if (core) core->SetBlockSkip(tag == 1);
}

void TMillingMainForm::CycleStateChanged(void* Sender) {
    (void)Sender;
    if (!core || FTerminating) return; // the status timer's next tick ends the program
    switch (core->FCycleState) {
    case csStopped:
        // A finished or stopped run gives the commands back in either execute mode.
        EnableControls = true;
        StatUpdate->SetEnabled(false);
        break;
    case csPaused:
        // In single step a pause follows each line, so the commands keep the state they had and do
        // not become usable between two lines.
        if (!core->SingleBlockState) EnableControls = true;
        StatUpdate->SetEnabled(false);
        break;
    case csRunning:
        // While a program runs the output buttons and the File and Setup menus are locked, so the
        // source and the machine cannot change underneath it.
        EnableControls = false;
        StatUpdate->SetEnabled(true);
        break;
    default:
        break;
    }
    bool working = EnableControls;
    // The link without hardware stays in auto mode for good; only a machine the user put into auto
    // mode holds the commands.
    if (core->TheMachine && core->MachineKind != mlNoHardware && core->TheMachine->Mode() == modeAuto)
        working = false;
    const QList<QAction*> outputs = Toolbar("Toolbar_output")->actions();
    for (int i = 0; i < outputs.size(); ++i) {
        QAction* a = outputs[i];
        if (a->isSeparator()) continue;
        // Entries 0 and 1, the 2D-3D simulation and the compiled output, depend on the run alone.
        // The others, the machine buttons among them, are also held while the machine is in auto
        // mode. The separator counts in the index.
        a->setEnabled(i < 2 ? EnableControls : working);
    }
    MenuFile->menuAction()->setEnabled(working);
    MenuSetup->menuAction()->setEnabled(working);
}

void TMillingMainForm::InputEditorChanged(void* Sender) {
    (void)Sender;
    if (!core) return;
    TBasicInput* input = core->theInput;
    if (!core->SingleBlockState) {
        // Away from the beginning only Rewind is offered, at the beginning only Start, so an
        // edited program runs from its first line. In single step the buttons are left as they
        // are.
        const bool rewind = input && input->GetInputPos() != csBegin;
        SetEnabled("rewindbutton", rewind);
        SetEnabled("startbutton", !rewind);
        SetEnabled("stopbutton", true);
    }
    if (core->currentSource != iCompiled && core->currentSource != iEdgeCAM &&
        core->MachineKind != mlSimulated)
        SetEnabled("InfoButt", true);
    core->SetParseDirty(true);
}

void TMillingMainForm::InputFinished(void* Sender) {
    (void)Sender;
    // At the end of the program the only way on is Rewind, so Start and Pause are locked.
    SetEnabled("startbutton", false);
    SetEnabled("pauseButton", false);
    SetEnabled("rewindbutton", true);
    // Triggering the button that is down releases it and runs its handler, which closes the
    // compiled output.
    if (IsDown("Comp_output")) Command("Comp_output")->trigger();
}

// ---- Status display --------------------------------------------------------------------------------

void TMillingMainForm::UpdateStatusBar() {
    // The timer is off during the update and comes back only if it was running. A direct call,
    // such as the one after Stop, therefore shows the last time without starting the clock again.
    const bool running = StatUpdate->Enabled();
    StatUpdate->SetEnabled(false);
    if (FTerminating) {
        vcl::Application.Terminate();
        return;
    }
    const double now = TimeOfDayNow();
    if (CycleTime == 0) CycleTime = now;
    double elapsed = now - CycleTime;
    // After midnight the time of day is smaller than the start: a start at 0.9 and a present time
    // of 0.1 give 0.1 + 0.1 = 0.2 days, which is 17280 seconds or 04:48:00. This holds for runs
    // shorter than a day.
    if (now < CycleTime) elapsed = now + (1.0 - CycleTime);
    // The small addition keeps a full second that rounding has left slightly too low from showing
    // as the one before. From 3725 seconds the field shows 01:02:05.
    const int seconds = static_cast<int>(std::floor(elapsed * 86400.0 + 1e-6));
    StatusField("CycleTimeStat")
        ->setText(QString::fromStdString(" Cycle time " + TwoDigits(seconds / 3600) + ":" +
                                         TwoDigits(seconds / 60 % 60) + ":" + TwoDigits(seconds % 60) + " "));
    if (running) StatUpdate->SetEnabled(true);
}

void TMillingMainForm::StopCycleCounter() {
    StatUpdate->SetEnabled(false);
    // Zero marks the clock as not started; the next update takes its own time as the new start.
    CycleTime = 0;
}

namespace {

void Paint(QLabel* field, const QString& text, bool alert) {
    field->setText(text);
    QPalette palette = field->palette();
    // The window colour shows as the field's background only because AddStatusField turned on its
    // automatic fill. The normal colours are taken from the style's palette, so leaving the alert
    // state restores them.
    palette.setColor(QPalette::Window,
                     alert ? QColor(Qt::red) : field->style()->standardPalette().color(QPalette::Button));
    palette.setColor(QPalette::WindowText,
                     alert ? QColor(Qt::white)
                           : field->style()->standardPalette().color(QPalette::WindowText));
    field->setPalette(palette);
}

} // namespace

void TMillingMainForm::SetBlockSkipStat(bool on) {
    // Skipping blocks changes what the program cuts, and so being on is the state painted as an
    // alert.
    Paint(StatusField("BlockSkipStat"), on ? " Skip Block ON " : " Skip Block OFF ", on);
}

void TMillingMainForm::SetContinuousStat(bool on) {
    // Here the alert is the other way round: single step, the exception to normal running, is
    // painted red.
    Paint(StatusField("ContStat"), on ? " Continuous " : " Single Step ", !on);
}

void TMillingMainForm::SetMessageStat(const std::string& message, const std::string& hint) {
    QLabel* field = StatusField("MessageStat");
    if (message.empty()) {
        Paint(field, "   ", false);
    } else {
        Paint(field, QString::fromStdString(" " + message + " "), true);
        field->setToolTip(QString::fromStdString(hint));
    }
}

void TMillingMainForm::UpdateInchMMDisplay() {
    if (!core) return;
    const bool metric = core->Units() == Metric;
    StatusField("UnitStatus")->setText(metric ? " Metric " : " Inch ");
    // The two items form an exclusive group, so ticking one clears the other. setChecked raises no
    // triggered signal, so this does not call SelectUnits again.
    Command(metric ? "MenuMetric" : "MenuInch")->setChecked(true);
}

// ---- Opening files ---------------------------------------------------------------------------------

bool TMillingMainForm::OpenCorrectFile(std::string FileName, bool handedOver, bool ProgramOnly) {
    // Nothing is opened during a run or a pause. The result is true only when a program was loaded
    // or a source was switched for it; false also stands for a cancelled choice and for a file
    // passed to another application.
    if (!core || core->FCycleState != csStopped) return false;
    // The run buttons are locked while the file is loading, and the step that opens the program
    // enables Start and Stop again.
    EnableToolbar(Toolbar("Toolbar_File_Control"), false);
    bool result = false;
    // Gerber artwork becomes a program only in the fast editor, the one source that takes the
    // wizard's text: another source would load the artwork as a program and drop what the wizard
    // writes, so it is not asked, and the fast editor is chosen below. A cell controller's file is
    // only ever a program.
    const bool artworkElsewhere =
        !ProgramOnly && KindOf(FileName).find("GB") != std::string::npos && core->source() != iEditorFast;
    if (!artworkElsewhere && core->theInput && core->theInput->LoadFile(FileName)) {
        RunStepOfKind(FileName, ProgramOnly);
        // The name is stored after the step because a drawing may have been replaced by the
        // program made from it, and that program is then the main one.
        core->SetMainCNCFileName(FileName);
        core->BilletDataChanged();
        result = true;
    } else {
        // Nothing was loaded, so the earlier program is still there and gets its Stop button back.
        if (!core->MainCNCFileName().empty()) SetEnabled("stopbutton", true);
        // A folder with a slash at its end has an empty name part: this is what MenuOpenClick
        // passes in, and it means that no file was chosen.
        if (FileNamePart(FileName).empty()) return false;
        // This is the file that is open already, so only the step for its kind runs and no other
        // source is looked for. It also ends the call that comes back through SourceSelectClick.
        if (FileName == core->MainCNCFileName()) {
            std::string name = FileName;
            RunStepOfKind(name, ProgramOnly);
            return false;
        }
        const std::string kind = KindOf(FileName);
        const bool drawing = kind.find("GB") != std::string::npos || kind == ".DXF" || kind == ".DWG";
        QAction* match = nullptr;
        for (QAction* item : MenuSource->actions()) {
            // The first entry that suits the extension wins. A ".FNC" file matches only an editor
            // that is already selected, so a program never changes the user's editor; artwork and
            // drawings go to the fast editor, and the two remaining kinds each have a source of
            // their own.
            const int tag = item->data().toInt();
            if ((kind == ".SIM" && tag == iEdgeCAM) || (kind == ".XNC" && tag == iCompiled) ||
                (kind == ".FNC" && (tag == iEditorFast || tag == iEditor || tag == IEditorModern) &&
                 static_cast<uint32_t>(tag) == SourceID) ||
                (kind.find("GB") != std::string::npos && tag == iEditorFast) ||
                ((kind == ".DXF" || kind == ".DWG") && tag == iEditorFast)) {
                match = item;
                break;
            }
        }
        // A caller that wants only programs does not get a drawing or artwork converted, so the
        // match is dropped.
        if (match && ProgramOnly && drawing) match = nullptr;
        if (match) {
            // The name is set before the source is selected, because SourceSelectClick opens
            // whatever the core holds as its main program.
            core->SetMainCNCFileName(FileName);
            SourceSelectClick(match);
            result = true;
        } else if (!handedOver && OnOpenApp) {
            OnOpenApp(FileName);
        }
    }
    if (result) {
        // The folder is kept for MenuOpenClick, which starts from it the next time.
        MainIni().WriteString("directories", "FNC Folder", FolderOf(core->MainCNCFileName()));
        Recent->AddRecent(core->MainCNCFileName());
    }
    return result;
}

void TMillingMainForm::RunStepOfKind(std::string& FileName, bool ProgramOnly) {
    // The order matters: the two kinds with readers of their own come before the ProgramOnly test,
    // so they keep their readers, while that test sends artwork and drawings to OpenCNC as plain
    // programs. The name changes only when a drawing was turned into a program.
    const std::string kind = KindOf(FileName);
    if (kind == ".SIM")
        OpenSIM(FileName);
    else if (kind == ".XNC")
        OpenXNC(FileName);
    else if (ProgramOnly)
        OpenCNC(FileName);
    else if (kind.find("GB") != std::string::npos)
        OpenGerber(FileName);
    else if (kind == ".DWG" || kind == ".DXF") {
        const std::string posted = OpenDXF(FileName);
        if (!posted.empty()) FileName = posted;
    } else
        OpenCNC(FileName);
}

void TMillingMainForm::OpenCNC(const std::string& FileName) {
    // A newly opened program has not been checked for the disk warning yet, so the question is
    // allowed again at its first start.
    FloppyWarningSet = false;
    CanSave(true);
    if (IsDown("Comp_output")) Command("Comp_output")->trigger();
    // CheckSubPrograms reaches the same core method with false and the number of the calling
    // input; opened from the window it is true and 0.
    core->OpenCNC(FileName, true, 0);
    SetEnabled("startbutton", true);
    SetEnabled("stopbutton", true);
}

void TMillingMainForm::OpenXNC(const std::string& FileName) {
    CanSave(true);
    if (IsDown("Comp_output")) Command("Comp_output")->trigger();
    // The compiled output was closed just before, so it does not go on showing the previous
    // program.
    core->OpenCompiled(FileName);
    SetEnabled("startbutton", true);
    SetEnabled("stopbutton", true);
}

void TMillingMainForm::OpenSIM(const std::string& FileName) {
    CanSave(true);
    if (IsDown("Comp_output")) Command("Comp_output")->trigger();
    core->OpenEdgeCAM(FileName);
    SetEnabled("startbutton", true);
    SetEnabled("stopbutton", true);
}

void TMillingMainForm::OpenGerber(const std::string& FileName) {
    if (IsDown("Comp_output")) Command("Comp_output")->trigger();
    // With a hook set, the wizard is left to it, and neither the settings nor the editor are
    // touched here.
    if (OnGerberWizard) {
        OnGerberWizard(FileName);
        return;
    }
    if (!core || !NetUtil) return;
    vcl::TMemIniFile& ini = MainIni();
    const char* const G = "GERBER";
    TGWizForm wiz(this);
    wiz.Cutvane = true;
    wiz.GerberFile = FileName;
    wiz.SetUnits(core->Units());
    wiz.SetDepth(ini.ReadFloat(G, "CUTDEPTH", 0.3));
    wiz.SetRetract(ini.ReadFloat(G, "CUTRETRACT", 3));
    wiz.SetDiam(ini.ReadFloat(G, "CUTDIAM", 0.25));
    // A stored side below 10 is raised to 10, so a value of 4 opens the wizard with 10.
    wiz.SetBilletSize(std::max(10.0, ini.ReadFloat(G, "BILLETX", 150)),
                      std::max(10.0, ini.ReadFloat(G, "BILLETY", 120)));
    wiz.SetCutterTool(ini.ReadInteger(G, "CUTTERTOOL", 1));
    wiz.SetPilotDrill(ini.ReadInteger(G, "PILOTTOOL", 1));
    wiz.SetPilotOnly(ini.ReadBool(G, "PILOTONLYMODE", true));
    wiz.SetCutCCW(ini.ReadBool(G, "CUTCCW", false));
    if (core->MachData)
        wiz.SetMaxima(core->MachData->Spindle.Maximum_Speed,
                      static_cast<int32_t>(std::lround(core->MachData->Feed.Maximum_Rate_X)));
    wiz.ShowPage(1);
    // The artwork loads once the window is up, so a failure's message has the wizard behind it.
    QTimer::singleShot(0, &wiz, [&wiz, FileName] { wiz.LoadGerber(FileName); });
    const bool ok = wiz.exec() == QDialog::Accepted;
    if (ok) {
        CanSave(true);
        // The wizard's lines become one text with CR LF ends and go into the editor as an unsaved
        // program; the main program's name is not set here.
        std::string text;
        for (const std::string& line : wiz.CNCStrings)
            text += line + "\r\n";
        core->SetEditorText(text);
        SetEnabled("startbutton", true);
        SetEnabled("stopbutton", true);
    }
    // The values are stored whether the wizard was accepted or cancelled, so it opens the next
    // time with what was entered last.
    ini.WriteFloat(G, "CUTDEPTH", wiz.LastDepth());
    ini.WriteFloat(G, "CUTRETRACT", wiz.LastRetract());
    ini.WriteFloat(G, "CUTDIAM", wiz.LastDiam());
    ini.WriteFloat(G, "BILLETX", wiz.BilletSizeX());
    ini.WriteFloat(G, "BILLETY", wiz.BilletSizeY());
    ini.WriteInteger(G, "CUTTERTOOL", wiz.LastCutter());
    ini.WriteInteger(G, "PILOTTOOL", wiz.LastPilotDrill());
    ini.WriteBool(G, "PILOTONLYMODE", wiz.PilotOnlyMode());
    ini.WriteBool(G, "CUTCCW", wiz.IsCutCCW());
    NetUtil->UpdateMemINI();
}

std::string TMillingMainForm::OpenDXF(const std::string& FileName) {
    // The result is the name of the program made from the drawing. It is empty when a hook took
    // over, when the user cancelled or when nothing was produced, and RunStepOfKind then leaves
    // the name as it was.
    if (OnDrawingWizard) {
        OnDrawingWizard(FileName);
        return {};
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::string name;
    // The name becomes the converted file or stays the drawing itself, so the import below can run
    // either way.
    ConvertDXFFile(FileName, name);
    QApplication::restoreOverrideCursor();
    // The material to cut comes first: its feeds, speeds and step-down answer the wizard's questions.
    if (core && !core->ChooseMaterial()) return {};
    const auto answer = [this](int32_t type, double& value, std::string& text) {
        InfoProc(type, value, text);
    };
    if (!ImportDXF(name, answer, this) || !core || !core->theInput) return {};
    // The posted program is what runs from now on, whichever source took the drawing: left to the
    // editors alone, the file sources would keep the drawing's text as their program and the main
    // program would stay the drawing, which cannot run.
    const TInputs source = core->source();
    if (!core->theInput->LoadFile(name)) return {};
    // An editor already shows the program after LoadFile and only needs its buttons enabled. Other
    // sources have to open it as a file, which OpenCNC does together with the buttons.
    if (source == iEditorFast || source == iEditor || source == IEditorModern) {
        CanSave(true);
        SetEnabled("startbutton", true);
        SetEnabled("stopbutton", true);
        core->theInput->ShowLine(-1);
    } else {
        OpenCNC(name);
    }
    core->SetMainCNCFileName(name);
    return name;
}

std::string TMillingMainForm::DXFConverterProgram() {
    return win::SpecialFolderPath(win::sfCommonAppData) + "/Morvane/DXFConverter/MorvaneDXFConverter";
}

void TMillingMainForm::ConvertDXFFile(const std::string& FileName, std::string& ImportName) {
    namespace fs = std::filesystem;
    const std::string output = win::SpecialFolderPath(win::sfCommonAppData) + "/Morvane/dxfimport.dxf";
    std::error_code ec;
    // The result of an earlier conversion has the same name; left in place, it would end the wait
    // below at once and the wrong drawing would be imported.
    fs::remove(output, ec);
    // This is the answer for each early return further down: without a converter or a result, the
    // drawing is imported unconverted.
    ImportName = FileName;
    // Only a converter that is there and may be run is started, with the names as its two arguments.
    const std::string converter = DXFConverterProgram();
    const fs::file_status st = fs::status(converter, ec);
    const auto exec = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    if (ec || !fs::is_regular_file(st) || (st.permissions() & exec) == fs::perms::none) return;
    if (!win::StartProcess({converter, {FileName, output}, ""})) return;
    // Up to 20 s for its result, the window kept alive, then a moment for the file to be complete.
    for (int tick = 0; tick < 200 && !fs::exists(output, ec); ++tick)
        vcl::Delay(100);
    if (!fs::exists(output, ec)) return;
    // The loop ends as soon as the file exists, which can be before the converter has finished
    // writing it.
    vcl::Delay(500);
    ImportName = output;
}

void TMillingMainForm::InfoProc(int32_t InfoType, double& InfoDouble, std::string& InfoString) {
    InfoString.clear();
    if (!core) return;
    const TMaterialData* material = core->Materials ? core->Materials->CurrentData() : nullptr;
    const TToolOffsets* tools = core->ToolOffsets.get();
    const int32_t toolCount = tools ? tools->Count() : 0;
    // The thousands of InfoType choose the question and the rest is the tool number: 2005 asks for
    // the step-down of tool 5. With a diameter of 10 and a material step-down of 50 percent, the
    // answer is 50 / 100 * 10 = 5.
    const int32_t n = InfoType % 1000;
    // Tool n, or the last tool for a number past the table.
    const TToolData* tool = toolCount > 0 ? tools->GetItemData(std::min(n, toolCount)) : nullptr;
    const TMachine_Capability* m = core->MachData ? &core->MachData->Machine_Capability : nullptr;
    if (InfoType == 0) {
        InfoDouble = core->Units() == Metric ? 1.0 : 0.0;
    } else if (InfoType >= 1 && InfoType <= 3 && m) {
        // The travel is the distance between the two limits: 300 and -50 give 350.
        const double travel[3] = {m->Travel_X_pos - m->Travel_X_neg, m->Travel_Y_pos - m->Travel_Y_neg,
                                  m->Travel_Z_pos - m->Travel_Z_neg};
        InfoDouble = travel[InfoType - 1];
    } else if (InfoType >= 1001 && InfoType <= 1999) {
        // A number past the table gives a diameter of 0 together with the last tool's description.
        // With 8 tools, 1012 is answered that way.
        InfoDouble = tool && n <= toolCount ? tool->Diameter() : 0;
        if (tool) InfoString = tool->Description();
    } else if (InfoType >= 2001 && InfoType <= 2999) {
        InfoDouble = tool && material ? material->StepDown() / 100 * tool->Diameter() : 0;
    } else if (InfoType >= 3001 && InfoType <= 3999) {
        if (material) InfoDouble = material->Feed();
    } else if (InfoType >= 4001 && InfoType <= 8999) {
        // Questions without a matching branch, or without a material here, leave InfoDouble as the
        // caller set it, while InfoString has been cleared in any case.
        if (material) InfoDouble = material->Speed();
    } else if (InfoType == 9000) {
        if (material) InfoDouble = material->StepDown();
    }
}

void TMillingMainForm::CanSave(bool on) {
    // The source menu is in the list too, so it becomes usable together with the save commands.
    for (const char* name : {"MenuSave", "MenuSaveAs", "MenuSaveProject", "MenuSourceMenu"})
        SetEnabled(name, on);
}

void TMillingMainForm::MenuOpenClick() {
    std::string folder = MainIni().ReadString("directories", "FNC Folder", NetUtil->Get_app_path());
    folder = win::ResolvePath(folder);
    // The closing slash is needed: without it the folder's last part would look like a file name
    // to OpenCorrectFile.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    OpenCorrectFile(folder);
}

void TMillingMainForm::RecentRecentclick(void* Sender, const std::string& FileName) {
    (void)Sender;
    // An entry whose file has since disappeared starts a new program instead of reporting an
    // error.
    if (FileExists(FileName))
        OpenCorrectFile(FileName);
    else if (core && core->theInput)
        core->theInput->New();
}

// ---- What the control core asks of the window ------------------------------------------------------

QObject* TMillingMainForm::ControlOf(TMainControl control) const {
    // The table is built once, but the action is looked up by name on each call. A control that is
    // not listed, or whose action does not exist, gives null, and the methods below then do
    // nothing or answer false.
    static const std::map<TMainControl, const char*> names = {
        {mcDraw2D3D, "sim2d3d_Output"},
        {mcVRMachine, "VR_Output"},
        {mcMachine, "Mach_output"},
        {mcPostOutput, "Post_output"},
        {mcCompiled, "Comp_output"},
        {mcOptionalStop, "optStopBtn"},
        {mcStart, "startbutton"},
        {mcStop, "stopbutton"},
        {mcPause, "pauseButton"},
        {mcUnits, "UnitButt"},
        {mcOffsetsTools, "mat_offset"},
        {mcProgramInfo, "InfoButt"},
        {mcMaterialsMenu, "Materials1"},
        {mcFileMenu, "File1"},
        {mcSetupMenu, "Setup1"},
        {mcOpen, "MenuOpen"},
        {mcReOpen, "MenuReOpen"},
        {mcCIMBaudRate, "MenuCIMBaud"},
        {mcCIMComPort, "MenuCIMPort"},
        {mcDDEConnection, "MenuDDE"},
        {mcWarnOnPlay, "WarnOnPlay"},
        {mcProgramPreScan, "MenuPreParse"},
        {mcFileM, "FileM"},
        {mcSaveAs, "MenuSaveAs"},
        {mcContinuous, "progCont"},
        {mcBlockSkip, "skipBlock"},
        {mcDebugMachineIO, "MenuDebugIO"},
        {mcSetupMachineParams, "MenuMachineParams"},
        {mcBlockSearch, "BlockSearchButt"},
        {mcSourceMenu, "MenuSourceMenu"},
        {mcRewind, "rewindbutton"},
    };
    auto it = names.find(control);
    return it == names.end() ? nullptr : Command(it->second);
}

bool TMillingMainForm::ControlDown(TMainControl control) {
    auto* a = qobject_cast<QAction*>(ControlOf(control));
    return a && a->isChecked();
}

void TMillingMainForm::SetControlDown(TMainControl control, bool down) {
    // Setting the mark does not run the command's click handler, since only triggered is connected
    // to those; handlers of toggled, such as the one storing "WarnOnPlay", do run. Commands
    // without a mark are left alone.
    if (auto* a = qobject_cast<QAction*>(ControlOf(control)); a && a->isCheckable()) a->setChecked(down);
}

bool TMillingMainForm::ControlEnabled(TMainControl control) {
    auto* a = qobject_cast<QAction*>(ControlOf(control));
    return a && a->isEnabled();
}

void TMillingMainForm::SetControlEnabled(TMainControl control, bool enabled) {
    if (control == mcFileControl) {
        // The toolbar as a whole; its buttons keep their own states for when it comes back.
        Toolbar("Toolbar_File_Control")->setEnabled(enabled);
        return;
    }
    if (auto* a = qobject_cast<QAction*>(ControlOf(control))) a->setEnabled(enabled);
}

void TMillingMainForm::ClickControl(TMainControl control) {
    // This acts like a real click: a command with a mark is flipped and its handler runs. A
    // disabled one ignores the request, just as it ignores the mouse.
    if (auto* a = qobject_cast<QAction*>(ControlOf(control)); a && a->isEnabled()) a->trigger();
}

void TMillingMainForm::ActivateNextChild() {
    const QList<QMdiSubWindow*> children = mdiArea->subWindowList();
    if (children.size() < 2) {
        // With fewer than two children there is no next one, so the active child just gets the
        // keyboard focus back.
        if (QMdiSubWindow* active = mdiArea->activeSubWindow()) active->widget()->setFocus();
        return;
    }
    mdiArea->activateNextSubWindow();
}

void TMillingMainForm::SetControlVisible(TMainControl control, bool visible) {
    if (auto* a = qobject_cast<QAction*>(ControlOf(control))) a->setVisible(visible);
}

void TMillingMainForm::SetStatusMessage(const std::string& message) {
    // The message serves as its own tooltip, so a text too long for the field can still be read in
    // full.
    SetMessageStat(message, message);
}

void TMillingMainForm::SetFileStatus(const std::string& text, const std::string& hint) {
    QLabel* field = StatusField("FileStat");
    field->setText(QString::fromStdString(text));
    field->setToolTip(QString::fromStdString(hint));
}

void TMillingMainForm::SetOffsetStatus(const std::string& text) {
    StatusField("OffsetStat")->setText(QString::fromStdString(text));
}

bool TMillingMainForm::ModalDataVisible() {
    QToolBar* bar = Toolbar("dataInfo");
    // isHidden tells whether the bar itself was hidden. isVisible would also be false while the
    // whole window is not on screen.
    return bar && !bar->isHidden();
}

void TMillingMainForm::SetModalDataLabel(int index, const std::string& text) {
    // An index outside 1 to 26 is ignored, and so is a label that has not been created yet.
    if (index >= 1 && index <= 26 && dataButtons[index])
        dataButtons[index]->setText(QString::fromStdString(text));
}

void TMillingMainForm::ShowTransformations(const TTransforms& transforms, const TTransformationData& data) {
    if (transforms.none()) {
        if (Transformations) {
            QWidget* frame = Transformations->parentWidget();
            // The frame owns the window inside it, so deleting the frame removes both; only a
            // window without a frame is deleted directly. The pointer has to read as null
            // afterwards, because the next call decides by it whether to create a new window.
            delete (frame != nullptr ? frame : static_cast<QWidget*>(Transformations.data()));
        }
        return;
    }
    if (!Transformations) {
        Transformations = new TfrmTransformations(nullptr);
        // The flags give the frame a title but no buttons, so the window stays for as long as a
        // transformation is active and is closed by the call that reports none.
        QMdiSubWindow* frame = mdiArea->addSubWindow(
            Transformations, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        frame->setAttribute(Qt::WA_DeleteOnClose);
        frame->show();
    }
    Transformations->SetTransforms(transforms, data, core ? core->Units() : Metric);
    // The size is adjusted after the data has been set, since the content decides how much room is
    // needed.
    if (QWidget* frame = Transformations->parentWidget()) frame->adjustSize();
}

void TMillingMainForm::PauseClick() {
    ToolbarbuttonClick(2);
}

void TMillingMainForm::OpenCommand() {
    MenuOpenClick();
}

QWidget* TMillingMainForm::SourceWindowOwner() {
    return mdiArea;
}

void TMillingMainForm::SetDocksVisible(bool Visible) {
    // A repeated call must stop here: hiding a second time would empty the list while the bars are
    // already hidden, and none of them would come back.
    if (Visible == FDocksVisible) return;
    FDocksVisible = Visible;
    if (!Visible) {
        FHiddenWithDocks.clear();
        for (auto& [name, bar] : toolbars)
            if (bar->isVisible()) {
                // Only bars that are visible now are remembered, so those the user had hidden stay
                // hidden when the rest return.
                FHiddenWithDocks.push_back(bar);
                bar->hide();
            }
        return;
    }
    for (QToolBar* bar : FHiddenWithDocks)
        bar->show();
    FHiddenWithDocks.clear();
}

void TMillingMainForm::StopCycleTimer() {
    StopCycleCounter();
}

void TMillingMainForm::UpdateCaption() {
    RefreshCaption();
}
