// The settings module: the main settings INI held in memory, every file location of the system, the
// program's edition and its command line.
//
// Paths are real paths ("/" separators, a folder with a trailing "/"). Names the system spells in
// upper case ("Cutvane6.INI", "AllOffsets.MOF") are matched under the one case rule of
// platform/win/WinPaths.h, so an existing "cutvane6.ini" is the same file and no second one is made.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/data_types.h"
#include "platform/rtl/IniFiles.h"

// What the program file tells the settings module at start.
struct TNetUtilStart {
    // The program file's name as the product spells it ("Cutvane6"); the main INI, the recent-files
    // list and the form-positions file are named after it.
    std::string ProgramName;
    // The command-line arguments after the program itself.
    std::vector<std::string> Arguments;
    // The folder the program started in; empty for the process's current folder.
    std::string CurrentDir;

    // The running program: its executable's name mapped to the product name ("cutvane6" ->
    // "Cutvane6"), and argv[1..argc-1].
    static TNetUtilStart FromCommandLine(int argc, const char* const* argv);
};

// The product name of an executable file name: the deliverables' names in their own spelling
// ("netroster" -> "Netroster"); any other name as it stands.
std::string ProductProgramName(const std::string& exeFileName);

class TNetUtil {
public:
    // Creation runs DataModuleCreate, destruction DataModuleDestroy.
    explicit TNetUtil(TNetUtilStart start);
    ~TNetUtil();
    TNetUtil(const TNetUtil&) = delete;
    TNetUtil& operator=(const TNetUtil&) = delete;

    // False when the main INI's folder or file cannot be written: changes then stay in memory, and the
    // first save that cannot reach the disk warns the user once.
    bool CanWriteToIni = true;
    // The main INI held in memory; null only between CloseMemINI and ReOpenMemINI.
    std::unique_ptr<vcl::TMemIniFile> MainIni;
    // Chooses the version-6 milling program when both versions are installed.
    bool V6Preference = false;

    // ---- Life cycle and store ----
    void DataModuleCreate();
    void DataModuleDestroy();
    // Writes the store to the main INI now (renamed to it first unless OldStyle).
    void UpdateMemINI();
    // Writes the store to the file it carries and frees it; nothing when the INI cannot be written.
    void CloseMemINI();
    // A new store from the main INI, or from the INI beside the program when that does not exist.
    void ReOpenMemINI();

    bool NotInstalledWithIni() const { return fNotInstalledWithIni; }
    void SetNotInstalledWithIni(bool value);
    bool OldStyle() const { return FOldStyle; }
    // Either value re-points the store to the INI in the current folder (else the one beside the
    // program) and reloads it from there.
    void SetOldStyle(bool value);

    // ---- Start folder and command line ----
    // The folder the program started in (FCurrentDir), with a trailing "/".
    const std::string& DefaultPath() const { return FCurrentDir; }
    // The first command-line argument, the file to open (FOpenWithFile); empty without one.
    const std::string& DefaultFNC() const { return FOpenWithFile; }
    // Every further argument, joined by ",".
    const std::string& OptionString() const { return FOptions; }

    // ---- File locations and edition ----
    const std::string& get_EXE_INI() const { return FExe_Ini; }
    const std::string& EXE_INI() const { return FExe_Ini; }
    // The program file name without extension, upper case ("CUTVANE6").
    std::string get_EXE_Name() const;
    // The program folder, where the shipped data lies, with a trailing "/" (DUtils::Get_app_path).
    std::string Get_app_path() const;
    // The INI beside the program: the starting content of the main INI.
    const std::string& ProgramFileExeIni() const { return FProgramFileExeIni; }
    // The all-users data folder, no trailing "/".
    const std::string& AppDataAllUsers() const { return FAppDataAllUsers; }

    bool isThisCutvane6() const;
    bool isThisCutvane5() const;
    bool isCutvane6Installed() const;
    bool isCutvane5Installed() const;
    std::string CutvanePath() const;

    // The settings INI to consult: this program's main INI, or, in another program, that of the
    // milling program V6Preference chooses.
    std::string getIniFilePath() const;
    std::string GetVRIniFile() const;
    // These read the INI files on disk each time: changes only in MainIni are not seen.
    std::string GetVRCurrentMachine() const;
    std::string GetVRMaterialFile() const;
    TUnits GetVRUnits() const;
    // The active machine's definition INI: the machine list's "Millers" folder of the active machine,
    // else that of "QUILLBED"; a relative list file lies in the program folder, a relative machine
    // folder beside the list. Empty when the settings INI does not exist.
    std::string GetVRMachIni() const;
    bool GetVRATCFitted() const;
    std::string MILLToolingFile() const;
    std::string MILLToolingDirectory() const;
    // The materials table: main INI "Materials" "Material File" when it names an existing file, else
    // the main INI's name with the extension ".MAT".
    std::string MILLMaterialFile() const;
    // A data file the program keeps in the settings folders (the materials, the offsets and tools):
    // on a first start it is not there yet, and the file of the same name shipped beside the program
    // is copied in its place, as an installation puts it. An existing file is never touched.
    void InstallShippedFile(const std::string& FileName) const;
    std::string FPSFile() const;
    // The per-user marker of a fresh installation; first copied from the all-users one when only that
    // exists.
    std::string JustInstalledFile() const;
    std::string LathemarkDefaultFile() const;
    std::string SpinvaneEXE() const;

    // ---- Set-up folders (existing files are kept) ----
    // All-users data folder + FolderName -> per-user data folder + FolderName.
    void CopySetupDirectory(const std::string& FolderName, const std::string& Filetypes);
    // All-users maker folder's "Documents/" + FolderName -> documents folder + "Morvane/" + FolderName.
    void CopyPersonalSetupDirectory(const std::string& FolderName, const std::string& Filetypes);

private:
    std::string ProgramPath() const;
    std::string MakerFile(const std::string& folder, const std::string& name) const;
    std::string ReadSettingTwice(const char* section, const char* key) const;
    void LoadStore(const std::string& fileName);
    void WriteStore(bool renameFirst);
    void WarnNotSaved(const std::string& file, const std::string& reason);

    TNetUtilStart FStart;
    std::string FCurrentDir;
    std::string FCurrentFilename;
    std::string FOpenWithFile;
    std::string FOptions;
    std::string FExe_Ini;
    bool FOldStyle = false;
    std::string FAppDataAllUsers;
    std::string FProgramFileExeIni;
    bool fNotInstalledWithIni = false;
    bool FWarnedNotSaved = false;
    std::string FSavedText; // the store as last read or written, to tell whether changes would be lost
};

// The program's one settings module: set at start-up, before the main window, and cleared at shutdown.
extern TNetUtil* NetUtil;
