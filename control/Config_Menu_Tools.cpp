/*
 * Keeps the list of user utilities in an ini section, tells a program file's kind from its header,
 * and starts, tracks and closes the utilities' processes. Loading rebuilds the records from the
 * section, and saving rewrites it from their order in the list. Both starters go through one
 * routine that leaves the newest child in Process and moves a child still running to Earlier;
 * closing works on both, so a child dropped from them could no longer be closed here.
 */
#include "control/Config_Menu_Tools.h"

#include "platform/app/Application.h"
#include "platform/app/Dialogs.h"
#include "platform/app/Waits.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/StringList.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace {

// Reads a little-endian word without a bounds check; the caller makes sure that at + 1 lies inside
// the data.
uint16_t Word(const uint8_t* d, size_t at) {
    return static_cast<uint16_t>(d[at] | (d[at + 1] << 8));
}

std::string Key(const std::string& title, const char* suffix) {
    return title + suffix;
}

} // namespace

TExeType ExeTypeOfHeader(const uint8_t* Data, size_t Size) {
    if (Data == nullptr || Size < 2 || Data[0] != 'M' || Data[1] != 'Z') return etUnknown;
    // 62 bytes are the least that hold the word at 60. A file too short for it still counts as
    // DOS, because the MZ mark was found.
    if (Size < 62 || Word(Data, 24) <= 63) return etDOS;
    const size_t offset = Word(Data, 60);
    if (offset + 2 > Size) return etDOS;
    if (Data[offset] == 'N' && Data[offset + 1] == 'E') return etWin16Bit;
    if (Data[offset] == 'P' && Data[offset + 1] == 'E') return etWin32Bit;
    return etDOS;
}

TExeType GetExeType(const std::string& FileName) {
    std::ifstream in(FileName, std::ios::binary);
    if (!in) return etUnknown;
    // The new header lies within the first 64 KiB (its offset is a 16-bit word).
    std::vector<uint8_t> head(65536 + 2);
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    return ExeTypeOfHeader(head.data(), static_cast<size_t>(in.gcount()));
}

std::vector<std::string> TMenuConfig::GetExtents() const {
    std::vector<std::string> parts;
    size_t start = 0;
    // "dxf;;dwg" gives "dxf" from 0 to 3, an empty part at 4 that is skipped, and "dwg" from 5 to
    // 8; start then becomes 9, past the size of 8, and the loop ends.
    while (start <= Extent.size()) {
        const size_t end = std::min(Extent.find(';', start), Extent.size());
        if (end > start) parts.push_back(Extent.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

bool TMenuConfig::Running() const {
    return Process && Process->Running();
}

void LoadToolTitles(vcl::TCustomIniFile& Ini, TMenuConfigList& List) {
    List.clear();
    vcl::TStringList keys;
    Ini.ReadSection(MenuToolsSection, keys);
    const int lines = keys.Count() / 6;
    std::vector<std::unique_ptr<TMenuConfig>> slots(static_cast<size_t>(lines));
    std::vector<std::unique_ptr<TMenuConfig>> last;
    for (int i = 0; i < keys.Count(); ++i) {
        const std::string& key = keys[i];
        const size_t at = key.rfind("_Title");
        // "_Title" has six characters; it must close the key and have a title before it. The other
        // five keys of a utility are passed over here.
        if (at == std::string::npos || at == 0 || at + 6 != key.size()) continue;
        auto tool = std::make_unique<TMenuConfig>();
        tool->Title = key.substr(0, at);
        tool->Prog = Ini.ReadString(MenuToolsSection, Key(tool->Title, "_Prog"), "");
        tool->Work = Ini.ReadString(MenuToolsSection, Key(tool->Title, "_Work"), "");
        tool->Param = Ini.ReadString(MenuToolsSection, Key(tool->Title, "_Param"), "");
        tool->Extent = Ini.ReadString(MenuToolsSection, Key(tool->Title, "_Extent"), "");
        tool->VisBtn = Ini.ReadInteger(MenuToolsSection, Key(tool->Title, "_Show"), 1) != 0;
        tool->AppType = GetExeType(tool->Prog);
        const int32_t position = Ini.ReadInteger(MenuToolsSection, key, 0);
        // With 12 keys there are 2 slots: position 1 fills the second, while position 5, or a
        // second claim to position 1, goes to last.
        if (position >= 0 && position < lines && !slots[static_cast<size_t>(position)])
            slots[static_cast<size_t>(position)] = std::move(tool);
        else
            last.push_back(std::move(tool));
    }
    for (auto& tool : slots)
        if (tool) List.push_back(std::move(tool));
    for (auto& tool : last)
        List.push_back(std::move(tool));
}

void SaveToolTitles(vcl::TCustomIniFile& Ini, const TMenuConfigList& List) {
    // Erased first, so the keys of a removed or renamed utility do not come back at the next load.
    Ini.EraseSection(MenuToolsSection);
    for (size_t i = 0; i < List.size(); ++i) {
        const TMenuConfig& tool = *List[i];
        Ini.WriteInteger(MenuToolsSection, Key(tool.Title, "_Title"), static_cast<int32_t>(i));
        Ini.WriteString(MenuToolsSection, Key(tool.Title, "_Prog"), tool.Prog);
        Ini.WriteString(MenuToolsSection, Key(tool.Title, "_Work"), tool.Work);
        Ini.WriteString(MenuToolsSection, Key(tool.Title, "_Param"), tool.Param);
        Ini.WriteString(MenuToolsSection, Key(tool.Title, "_Extent"), tool.Extent);
        Ini.WriteString(MenuToolsSection, Key(tool.Title, "_Show"), tool.VisBtn ? "1" : "0");
    }
}

bool TMenuConfig::AnyRunning() const {
    if (Running()) return true;
    for (const auto& child : Earlier)
        if (child->Running()) return true;
    return false;
}

namespace {

bool Start(TMenuConfig& Tool, const std::string& Argument) {
    win::TStartRequest request;
    request.Program = Tool.Prog;
    request.WorkingFolder = Tool.Work;
    // The parameters are one argument, as the quotes around them always meant.
    if (!Argument.empty()) request.Arguments.push_back(Argument);
    // Assigning Process below destroys the object it holds, so a child still running is moved to
    // Earlier first, where AnyRunning and KillProcess find it.
    if (Tool.Running()) Tool.Earlier.push_back(std::move(Tool.Process));
    Tool.Process = win::StartProcess(request);
    Tool.ProcessID = Tool.Process ? Tool.Process->Id() : 0;
    if (Tool.Process) return true;
    vcl::MessageDlgCaption("Launch Error", "Unable to launch " + Tool.Title + "\r(" + Tool.Prog + ")",
                           vcl::mtError, {vcl::mbOK}, 0);
    return false;
}

} // namespace

bool ProgramStarter(TMenuConfig& Tool) {
    return Start(Tool, Tool.Param);
}

bool ProgramStarterWithFile(TMenuConfig& Tool, const std::string& FileName) {
    return Start(Tool, FileName);
}

void KillProcess(TMenuConfig& Tool, uint32_t TimeoutMs) {
    // Borrowed pointers: Earlier and Process keep the ownership, so Earlier may be cleared only
    // after the last use of this list.
    std::vector<win::TChildProcess*> children;
    for (auto& child : Tool.Earlier)
        children.push_back(child.get());
    if (Tool.Process) children.push_back(Tool.Process.get());
    auto anyRunning = [&] {
        return std::any_of(children.begin(), children.end(),
                           [](win::TChildProcess* c) { return c->Running(); });
    };
    if (!anyRunning()) return;
    for (win::TChildProcess* child : children)
        child->Close();
    // One wait shared by the whole list, in steps of 10 ms: a TimeoutMs of 10000 allows up to 1000
    // steps, and it ends early once no child runs.
    for (uint32_t waited = 0; anyRunning() && waited < TimeoutMs; waited += 10)
        vcl::DelayKeepCursor(10);
    for (win::TChildProcess* child : children)
        if (child->Running()) {
            child->Terminate();
            child->WaitForExit(1000);
        }
    Tool.Earlier.clear();
}

void CloseUtilities(TMenuConfigList& List) {
    bool any = false;
    for (auto& tool : List)
        any = any || tool->AnyRunning();
    if (!any) return;
    if (vcl::MessageDlgCaption("Close Utilities",
                               "Close down all utilities opened from the utilities menu/toolbar?",
                               vcl::mtConfirmation, vcl::mbYesNo, 0) != vcl::mrYes)
        return;
    for (auto& tool : List)
        KillProcess(*tool);
}

void SplitCompatible(const std::string& Value, std::string& FileName, std::string& Extents) {
    // The first underscore parts the two, and a later one counts as a separator: "A.EXE_dxf_dwg"
    // gives "A.EXE" and "dxf;dwg".
    const size_t at = Value.find('_');
    FileName = Value.substr(0, at);
    Extents = at == std::string::npos ? std::string() : Value.substr(at + 1);
    for (char& c : Extents)
        if (c == ',' || c == '_') c = ';';
}
