// Offsets backups: the backup file's name and folder, writing the three lists into one file while
// each stays bound to its own file, restoring them, and finding a machine's backups in a folder.
// The tool and offset editor and the main window share these, so a backup one writes the other finds.
#pragma once

#include <string>
#include <vector>

class TWorkOffsets;
class TToolOffsets;

namespace OffsetBackup {

// The serial text a machine starts with, meaning "no serial number".
inline constexpr const char* kNoSerial = "H00000/000";

// The machine name made safe for a file name: path separators, drive colons and ".." become "_".
std::string SafeMachineName(const std::string& MachineName);

// MachineName + "_" + the safe serial + ".MOF"; MachineName + ".MOF" for an empty serial or the
// starting text (in either its plain or its file-name-safe form).
std::string BackupFileName(const std::string& MachineName, const std::string& SerialText);

// This computer's backup folder with a trailing "/": the all-users data folder + "Morvane/", and
// "Cutvane6/" below it when the running program is Cutvane6. Created when missing.
std::string BackupFolder();

// Saves work offsets, tools and library into FileName ("WORKOFFSETS", "TOOLS", "LIBRARY"); each
// list keeps its own current file. False, with Error set, when the file cannot be written or a save
// failed; a null list is left out.
bool BackupOffsetsTo(const std::string& FileName, TWorkOffsets* Work, TToolOffsets* Tools,
                     TToolOffsets* Library, std::string& Error);

// Loads the three lists from FileName, each staying bound to its own file; false when the file
// does not exist.
bool RestoreOffsetsFrom(const std::string& FileName, TWorkOffsets* Work, TToolOffsets* Tools,
                        TToolOffsets* Library);

// Copies Source over Folder + "/" + Name (an existing file is replaced); Target receives the path.
bool CopyBackup(const std::string& Source, const std::string& Folder, const std::string& Name,
                std::string& Target);

// A serial number typed into the backup question, upper-cased; false unless it has the form one
// letter, five digits, "/", up to three digits.
bool NormaliseSerial(std::string& Serial);

// The backups of a folder as the restore dialog lists them (upper-cased names, sorted).
struct TBackupListing {
    std::vector<std::string> Names;
    bool ShowAll = false; // the full list was shown
    int Selected = -1;    // index into Names, -1 for none
};

// The reduced list (MachineName.MOF and MachineName_*.MOF), or every .MOF when that is empty or
// ShowAll is set; the serial search selects the first name that holds the safe serial number.
// Names and the serial compare upper-cased, as every name is listed.
TBackupListing ListBackups(const std::string& Folder, const std::string& MachineName,
                           const std::string& SafeSerial, bool ShowAll);

// Folder + name resolved to the real file under the one case rule ("" when none exists).
std::string ResolveBackup(const std::string& Folder, const std::string& Name);

} // namespace OffsetBackup
