/*
 * Builds the program's settings store and works out where its data files lie. DataModuleCreate
 * fixes the folders and names first, then loads an INI into MainIni; settings change there in
 * memory and reach the disk through WriteStore or CloseMemINI. The location methods build on the
 * same few fields (FCurrentFilename, FExe_Ini, FAppDataAllUsers), so they give useful answers only
 * after DataModuleCreate has run. Some of them read INI files on disk instead of MainIni, so a
 * change has to be saved before they see it. The rest copies shipped or all-users files into the
 * folders where the programs look for them.
 */
#include "core/NetUtils.h"

#include <utility>

#include "core/FileUtils.h"
#include "core/GeneralUtils.h"
#include "core/SpecialFolders.h"
#include "platform/app/Application.h"
#include "platform/app/Dialogs.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/Strings.h"
#include "platform/win/WinPaths.h"

TNetUtil* NetUtil = nullptr;

namespace {

// Folder name under the all-users, per-user, documents and program folders. Settings and programs
// are looked up by it, so another spelling would point every one of those paths to a different
// folder.
constexpr const char* kMaker = "Morvane";

// The deliverables, in the spelling their settings files carry.
constexpr const char* kProducts[] = {"Cutvane6", "Flashgate", "Linkgate", "Rigchooser",
                                     "Serilink", "Facetwork", "Padloom",  "Netroster"};

std::string Resolved(const std::string& text, const std::string& base = {}) {
    return win::ResolvePath(text, base);
}

// Takes its argument by value because ValidatePath works on the string itself. File names are
// later appended with no separator, so a folder has to pass through here first.
std::string WithTrailingDelimiter(std::string path) {
    ValidatePath(path, true);
    return path;
}

// A value read from an INI on disk; empty when the file does not exist.
std::string ReadFromFile(const std::string& fileName, const char* section, const char* key, const char* def) {
    // A missing file gives def, just as a missing key does, so callers cannot tell the two apart.
    if (!vcl::FileExists(fileName)) return def;
    vcl::TIniFile ini(fileName);
    return ini.ReadString(section, key, def);
}

// The whole store as one text. WriteStore compares it with FSavedText to learn whether there is
// anything to lose.
std::string StoreText(vcl::TMemIniFile& ini) {
    vcl::TStringList lines;
    ini.GetStrings(lines);
    return lines.Text();
}

} // namespace

// ---- Start parameters ------------------------------------------------------------------------------

std::string ProductProgramName(const std::string& exeFileName) {
    // SameName decides the match, but the spelling returned is that of the list, since file names
    // are built from it. A name outside the list, such as Cutvane5, keeps the spelling of the
    // executable.
    for (const char* product : kProducts)
        if (win::SameName(exeFileName, product)) return product;
    return exeFileName;
}

TNetUtilStart TNetUtilStart::FromCommandLine(int argc, const char* const* argv) {
    TNetUtilStart start;
    start.ProgramName = ProductProgramName(vcl::ExtractFileName(vcl::Application.ExeName()));
    // argv[0] serves only when the application gives no executable name.
    if (start.ProgramName.empty() && argc > 0 && argv[0] != nullptr)
        start.ProgramName = ProductProgramName(vcl::ExtractFileName(argv[0]));
    // A null argument becomes an empty string rather than being skipped, so the later arguments
    // keep their positions.
    for (int i = 1; i < argc; ++i)
        start.Arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
    return start;
}

// ---- Life cycle ------------------------------------------------------------------------------------

TNetUtil::TNetUtil(TNetUtilStart start) : FStart(std::move(start)) {
    DataModuleCreate();
}

TNetUtil::~TNetUtil() {
    DataModuleDestroy();
}

// The order matters: ProgramPath needs FCurrentFilename, the INI names need the finished
// FCurrentDir, and LoadStore needs both INI paths. FExe_Ini gets a first value here that lasts
// only when there is no all-users folder.
void TNetUtil::DataModuleCreate() {
    FOldStyle = false;
    FCurrentDir = FStart.CurrentDir.empty() ? vcl::GetCurrentDir() : FStart.CurrentDir;
    if (FCurrentDir.empty()) FCurrentDir = Get_app_path();

    const std::vector<std::string>& args = FStart.Arguments;
    // Arguments leaves out the program, so index 0 is the file to open and the options begin at 1:
    // "a.fnc", "x", "y" gives FOptions "x,y".
    FOpenWithFile = args.empty() ? std::string() : args[0];
    FOptions.clear();
    for (size_t i = 1; i < args.size(); ++i)
        FOptions += (i == 1 ? "" : ",") + args[i];

    FCurrentFilename = FStart.ProgramName;
    FCurrentDir = WithTrailingDelimiter(FCurrentDir);

    const std::string iniName = vcl::ChangeFileExt(FCurrentFilename, ".ini");
    FExe_Ini = Resolved(FCurrentDir + iniName);
    if (!vcl::FileExists(FExe_Ini)) FExe_Ini = Resolved(vcl::ChangeFileExt(ProgramPath(), ".ini"));

    CanWriteToIni = true;
    std::string candidate = vcl::ChangeFileExt(FCurrentFilename, ".INI");
    FAppDataAllUsers = GetFolder(fiAppDataCommon);
    if (!FAppDataAllUsers.empty()) {
        const std::string makerFolder = Resolved(FAppDataAllUsers + "/" + kMaker);
        // A maker folder that cannot be made does not stop the start. The path is still built, the
        // settings are read from the INI beside the program, and only saving is given up.
        if (!vcl::DirectoryExists(makerFolder) && !vcl::ForceDirectories(makerFolder)) CanWriteToIni = false;
        candidate = Resolved(makerFolder + "/" + candidate);
    } else {
        candidate = FExe_Ini;
    }

    FProgramFileExeIni = Resolved(vcl::ChangeFileExt(ProgramPath(), ".ini"));
    FExe_Ini = candidate;
    // Tested once here; WriteStore and CloseMemINI rely on the flag afterwards.
    if (!ICanWriteToThisFile(FExe_Ini)) CanWriteToIni = false;

    // Until the first save creates the main INI, its content is that of the INI beside the program.
    LoadStore(vcl::FileExists(FExe_Ini) ? FExe_Ini : FProgramFileExeIni);
}

// Saves before freeing. With MainIni reset, a second call does nothing, and a store already closed
// by CloseMemINI is not written again.
void TNetUtil::DataModuleDestroy() {
    if (MainIni) WriteStore(true);
    MainIni.reset();
}

void TNetUtil::UpdateMemINI() {
    if (MainIni) WriteStore(true);
}

// Writes to the file name the store carries, without the Rename that WriteStore(true) does. A
// store loaded from the INI beside the program therefore goes back there, and ReOpenMemINI finds
// it again as long as FExe_Ini does not exist.
void TNetUtil::CloseMemINI() {
    if (!MainIni) return;
    if (!CanWriteToIni) {
        WriteStore(false); // only warns: the store stays open
        return;
    }
    // A store that did not reach the disk stays open, so that its changes are not thrown away.
    if (MainIni->UpdateFile()) {
        MainIni.reset();
    } else {
        WarnNotSaved(MainIni->FileName(), MainIni->LastError());
    }
}

void TNetUtil::ReOpenMemINI() {
    LoadStore(vcl::FileExists(FExe_Ini) ? FExe_Ini : FProgramFileExeIni);
}

void TNetUtil::SetNotInstalledWithIni(bool value) {
    fNotInstalledWithIni = value;
    LoadStore(FExe_Ini);
}

// FExe_Ini itself moves, so get_EXE_INI and the paths derived from it follow. Passing false does
// not bring back the all-users path that DataModuleCreate chose.
void TNetUtil::SetOldStyle(bool value) {
    FOldStyle = value;
    FExe_Ini = Resolved(FCurrentDir + vcl::ChangeFileExt(FCurrentFilename, ".ini"));
    if (!vcl::FileExists(FExe_Ini)) FExe_Ini = FProgramFileExeIni;
    LoadStore(FExe_Ini);
}

// Replaces the store without saving the old one, so changes not yet written are dropped. The
// snapshot is taken straight after loading, before anything can change the store.
void TNetUtil::LoadStore(const std::string& fileName) {
    MainIni = std::make_unique<vcl::TMemIniFile>(fileName);
    FSavedText = StoreText(*MainIni);
}

// Saves the store; when it cannot reach the disk the user is told once per run that changes are
// being lost, and the program goes on with the settings in memory.
void TNetUtil::WriteStore(bool renameFirst) {
    // Nothing is written in this case. The user is warned only when the store differs from its
    // last loaded or saved text, so a run that changed no setting stays quiet. MainIni must not be
    // null here; the callers check it.
    if (!CanWriteToIni) {
        if (StoreText(*MainIni) != FSavedText)
            WarnNotSaved(FExe_Ini, "The file or its folder may not be written.");
        return;
    }
    // Passing false keeps the content in memory instead of reloading it from the new name. This is
    // how settings first read from the INI beside the program end up in the main INI.
    if (renameFirst && !FOldStyle) MainIni->Rename(FExe_Ini, false);
    if (MainIni->UpdateFile()) {
        FSavedText = StoreText(*MainIni);
    } else {
        WarnNotSaved(MainIni->FileName(), MainIni->LastError());
    }
}

void TNetUtil::WarnNotSaved(const std::string& file, const std::string& reason) {
    if (FWarnedNotSaved) return;
    // Set before the dialog opens, so a save that fails while it is showing does not open a second
    // one.
    FWarnedNotSaved = true;
    std::string text = "The settings could not be saved to the file:\r" + file + "\r";
    if (!reason.empty()) text += reason + "\r";
    text += "Changes to the settings made while the program runs will be lost when it closes.";
    vcl::MessageDlg(text, vcl::mtWarning, {vcl::mbOK});
}

// ---- File locations and edition ------------------------------------------------------------------

std::string TNetUtil::get_EXE_Name() const {
    return vcl::UpperCase(vcl::ChangeFileExt(FCurrentFilename, ""));
}

std::string TNetUtil::Get_app_path() const {
    return DUtils::Get_app_path();
}

// Joins the product's spelling, not the executable's real path, to the program folder. Its callers
// change the extension to get the INI beside the program.
std::string TNetUtil::ProgramPath() const {
    return Get_app_path() + FCurrentFilename;
}

std::string TNetUtil::MakerFile(const std::string& folder, const std::string& name) const {
    return Resolved(folder + "/" + kMaker + "/" + name);
}

bool TNetUtil::isThisCutvane6() const {
    return get_EXE_Name() == "CUTVANE6";
}

// Upper case in get_EXE_Name makes this test independent of how the executable is spelled.
bool TNetUtil::isThisCutvane5() const {
    return get_EXE_Name() == "CUTVANE5";
}

namespace {

std::string MillingProgram(const char* product) {
    const std::string name = product;
    return Resolved(GetFolder(fiProgramFiles) + "/" + kMaker + "/" + name + "/" + name + ".exe");
}

} // namespace

bool TNetUtil::isCutvane6Installed() const {
    return vcl::FileExists(MillingProgram("Cutvane6"));
}

bool TNetUtil::isCutvane5Installed() const {
    return vcl::FileExists(MillingProgram("Cutvane5"));
}

// With one version installed that one is returned, and V6Preference counts only with both. With
// neither, the result is the Cutvane5 path, which does not exist, so the caller has to test the
// file.
std::string TNetUtil::CutvanePath() const {
    if (!isCutvane6Installed()) return MillingProgram("Cutvane5");
    if (!isCutvane5Installed()) return MillingProgram("Cutvane6");
    return MillingProgram(V6Preference ? "Cutvane6" : "Cutvane5");
}

// In another program V6Preference alone decides; whether that version is installed or its INI
// exists is not looked at.
std::string TNetUtil::getIniFilePath() const {
    if (isThisCutvane6() || isThisCutvane5()) return get_EXE_INI();
    return MakerFile(FAppDataAllUsers, V6Preference ? "Cutvane6.ini" : "Cutvane5.ini");
}

std::string TNetUtil::GetVRIniFile() const {
    const std::string ini = getIniFilePath();
    return vcl::FileExists(ini) ? ini : get_EXE_INI();
}

// Falls back key by key: an empty value in the first INI is also looked up in this program's own.
// GetVRIniFile, in contrast, picks one whole file.
std::string TNetUtil::ReadSettingTwice(const char* section, const char* key) const {
    std::string value = ReadFromFile(getIniFilePath(), section, key, "");
    if (value.empty()) value = ReadFromFile(get_EXE_INI(), section, key, "");
    return value;
}

std::string TNetUtil::GetVRCurrentMachine() const {
    return ReadSettingTwice("Default Settings", "Active Machine");
}

std::string TNetUtil::GetVRMaterialFile() const {
    return ReadSettingTwice("Materials", "Material File");
}

TUnits TNetUtil::GetVRUnits() const {
    std::string ini = getIniFilePath();
    if (!vcl::FileExists(ini)) ini = get_EXE_INI();
    vcl::TIniFile file(ini);
    // A missing key counts as 1 and gives Metric; every other number gives Inch.
    return file.ReadInteger("Default Settings", "Metric", 1) == 1 ? Metric : Inch;
}

std::string TNetUtil::GetVRMachIni() const {
    const std::string ini = GetVRIniFile();
    if (!vcl::FileExists(ini)) return {};
    vcl::TIniFile settings(ini);
    const std::string machine = vcl::UpperCase(settings.ReadString("Default Settings", "Active Machine", ""));
    const std::string listText = vcl::UpperCase(settings.ReadString("directories", "machine list file", ""));

    // Both texts are Windows-style; the shipped settings name the list beside the program, and the
    // list names its machine folders beside itself.
    const std::string listFile = listText.empty() ? std::string() : Resolved(listText, Get_app_path());
    // Stays empty when there is no list file or it names neither machine. Folder and machine are
    // then joined with no separator, so a list entry has to end with its own: "MILLS\" and
    // "QUILLBED" give "MILLS\QUILLBED.ini".
    std::string folder;
    if (!listFile.empty() && vcl::FileExists(listFile)) {
        vcl::TIniFile list(listFile);
        folder = vcl::UpperCase(list.ReadString("Millers", machine, ""));
        if (folder.empty()) folder = vcl::UpperCase(list.ReadString("Millers", "QUILLBED", ""));
    }
    return Resolved(folder + machine + ".ini", vcl::ExtractFilePath(listFile));
}

// Only the text TRUE, in any case, counts as fitted; a missing definition or key gives false.
bool TNetUtil::GetVRATCFitted() const {
    const std::string machIni = GetVRMachIni();
    if (machIni.empty() || !vcl::FileExists(machIni)) return false;
    vcl::TIniFile definition(machIni);
    return vcl::UpperCase(definition.ReadString("Tool Change", "Tool Rack", "FALSE")) == "TRUE";
}

std::string TNetUtil::MILLToolingFile() const {
    std::string file = ReadFromFile(getIniFilePath(), "Offsets", "Tool Offset File", "");
    // An empty setting is left empty, so that the default below takes over. That default is
    // returned even when it does not exist yet, which gives InstallShippedFile its target.
    if (!file.empty()) file = Resolved(file);
    if (file.empty() || !vcl::FileExists(file)) file = MakerFile(FAppDataAllUsers, "AllOffsets.MOF");
    return file;
}

std::string TNetUtil::MILLMaterialFile() const {
    // Reads the store in memory, so a material file just chosen counts before it is saved. While
    // the store is closed, the default beside the main INI is used.
    std::string file = MainIni ? MainIni->ReadString("Materials", "Material File", "") : std::string();
    if (file.empty() || !vcl::FileExists(file)) file = vcl::ChangeFileExt(get_EXE_INI(), ".MAT");
    return file;
}

void TNetUtil::InstallShippedFile(const std::string& FileName) const {
    if (FileName.empty() || vcl::FileExists(FileName)) return;
    // Finds the shipped file whatever its case and returns its real spelling, which the copy needs
    // as its source.
    const std::string shipped = win::FindEntryNoCase(Get_app_path(), vcl::ExtractFileName(FileName));
    if (shipped.empty()) return;
    const std::string folder = vcl::ExtractFilePath(FileName);
    if (!vcl::ForceDirectories(folder)) return;
    vcl::TStringList files;
    files.Add(Get_app_path() + shipped);
    CopyFiles(&files, folder);
}

std::string TNetUtil::MILLToolingDirectory() const {
    return WithTrailingDelimiter(vcl::ExtractFilePath(MILLToolingFile()));
}

std::string TNetUtil::FPSFile() const {
    const std::string appData = GetFolder(fiAppData);
    if (appData.empty()) return Resolved(vcl::ChangeFileExt(ProgramPath(), ".INI"));
    // Asking for the path also creates the folder, so the caller can write the file directly.
    vcl::ForceDirectories(Resolved(appData + "/" + kMaker));
    return MakerFile(appData, vcl::ChangeFileExt(FCurrentFilename, ".FPS"));
}

std::string TNetUtil::JustInstalledFile() const {
    const std::string appData = GetFolder(fiAppData);
    const std::string perUser = MakerFile(appData, "JustInstalled.ini");
    const std::string allUsers = MakerFile(FAppDataAllUsers, "JustInstalled.ini");
    // Copies only while the user has no marker, so an existing one is not replaced. The per-user
    // path is returned even when neither file exists.
    if (vcl::FileExists(allUsers) && !vcl::FileExists(perUser)) {
        const std::string folder = vcl::ExtractFilePath(perUser);
        vcl::ForceDirectories(folder);
        vcl::TStringList files;
        files.Add(allUsers);
        CopyFiles(&files, folder);
    }
    return perUser;
}

std::string TNetUtil::LathemarkDefaultFile() const {
    return MakerFile(FAppDataAllUsers, "Machines/Pinrel_Basic_Tooling.MML");
}

std::string TNetUtil::SpinvaneEXE() const {
    const std::string exe =
        Resolved(WithTrailingDelimiter(GetFolder(fiProgramFiles)) + kMaker + "/Spinvane/Spinvane.exe");
    // An empty result means not installed, unlike CutvanePath, which returns a path in every case.
    return vcl::FileExists(exe) ? exe : std::string();
}

// ---- Set-up folders --------------------------------------------------------------------------------

namespace {

void CopyFolderFiles(const std::string& source, const std::string& target, const std::string& fileTypes) {
    const std::string from = Resolved(source);
    // A set-up folder that is not there ends the copy quietly, before any target folder is made.
    if (!vcl::DirectoryExists(from)) return;
    const std::string to = WithTrailingDelimiter(Resolved(target));
    vcl::ForceDirectories(to);
    vcl::TStringList files;
    GetFilesKeepPath(
        &files, vcl::IncludeTrailingPathDelimiter(from) + (fileTypes.empty() ? "*.*" : fileTypes), false);
    CopyFiles(&files, to);
}

} // namespace

// No maker folder is added here, so FolderName must include it where one is wanted;
// CopyPersonalSetupDirectory inserts it on both sides.
void TNetUtil::CopySetupDirectory(const std::string& FolderName, const std::string& Filetypes) {
    CopyFolderFiles(FAppDataAllUsers + "/" + FolderName + "/", GetFolder(fiAppData) + "/" + FolderName + "/",
                    Filetypes);
}

void TNetUtil::CopyPersonalSetupDirectory(const std::string& FolderName, const std::string& Filetypes) {
    CopyFolderFiles(FAppDataAllUsers + "/" + kMaker + "/Documents/" + FolderName + "/",
                    GetFolder(fiPersonal) + "/" + kMaker + "/" + FolderName + "/", Filetypes);
}
