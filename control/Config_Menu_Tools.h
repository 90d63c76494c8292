// The user utilities: one record per utility, the "Menu Tools" settings they live in, the kind of a
// program file, starting a utility and closing the ones we started.
#pragma once

#include "platform/win/Process.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vcl {
class TCustomIniFile;
}

enum TExeType { etUnknown, etDOS, etWin16Bit, etWin32Bit };

// The kind of a program file from its header: "MZ" is DOS; when the word at 24 is above 63 the word
// at 60 points to the new header, "NE" 16-bit and "PE" 32-bit Windows. Anything else is unknown.
TExeType GetExeType(const std::string& FileName);
TExeType ExeTypeOfHeader(const uint8_t* Data, size_t Size);

class TMenuConfig {
public:
    std::string Title;  // menu caption; may hold an "&"
    std::string Prog;   // the program file
    std::string Work;   // working folder, without a trailing separator
    std::string Param;  // parameters, handed as one argument
    std::string Extent; // extensions it opens, ";"-separated, no dots
    bool VisBtn = true;
    TExeType AppType = etUnknown;
    int32_t FilterIndex = 0;
    // The child of the last start; only our own child is ever raised, closed or terminated.
    std::unique_ptr<win::TChildProcess> Process;
    int64_t ProcessID = 0;
    // Children of earlier starts that still ran when it was started again with a file.
    std::vector<std::unique_ptr<win::TChildProcess>> Earlier;

    // Extent split at ";", empty parts left out.
    std::vector<std::string> GetExtents() const;
    // True while the child of the last start runs.
    bool Running() const;
    // True while any child we started for it runs.
    bool AnyRunning() const;
};

using TMenuConfigList = std::vector<std::unique_ptr<TMenuConfig>>;

// The "Menu Tools" section: six keys per utility (title + "_Title" its 0-based position, "_Prog",
// "_Work", "_Param", "_Extent", "_Show" "1"/"0"). Positions outside the list go last, in key order.
inline constexpr const char* MenuToolsSection = "Menu Tools";
void LoadToolTitles(vcl::TCustomIniFile& Ini, TMenuConfigList& List);
void SaveToolTitles(vcl::TCustomIniFile& Ini, const TMenuConfigList& List);

// Starts the utility in its working folder with Param as its one argument (none when empty). On
// failure shows "Unable to launch ..." ("Launch Error") and answers false; ProcessID is 0 then.
bool ProgramStarter(TMenuConfig& Tool);
// Starts it with FileName as its one argument instead of Param (which is kept).
bool ProgramStarterWithFile(TMenuConfig& Tool, const std::string& FileName);
// Asks each of our running children to close, waits up to TimeoutMs (program clock, messages processed) and
// then terminates it.
void KillProcess(TMenuConfig& Tool, uint32_t TimeoutMs = 10000);
// At exit: when any utility runs, asks "Close down all utilities ..." and on Yes closes each.
void CloseUtilities(TMenuConfigList& List);

// A "Morvane Compatibles" value: "PROG.EXE_dxf,dwg" gives the file "PROG.EXE" and "dxf;dwg".
void SplitCompatible(const std::string& Value, std::string& FileName, std::string& Extents);
