/*
 * Turns a help file name plus a topic number or page name into one of the program's own HTML
 * pages. Both lookups first reduce the file name to a folder name, then scan a table from the top
 * and take the first row whose folder matches in any letter case and whose range or name fits. The
 * topic table is built on first use, with exact rows ahead of wide ones, and that order decides
 * the answer. A lookup yields "page#anchor" or an empty string; HelpPageFile then drops the anchor
 * and makes the path on disk.
 */
#include "platform/app/HelpTopics.h"
#include "platform/win/ShellFolders.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

namespace vcl {
namespace {

// The codes the programming help describes one by one: every code the line parser knows, and the M
// codes the block wizard writes. Other codes land on the top of their list.
constexpr int32_t kMillGCodes[] = {0,  1,  2,  3,  4,  15, 16, 17, 18, 19, 20, 21, 28, 40, 41, 42,
                                   43, 44, 49, 50, 51, 54, 55, 56, 57, 58, 59, 68, 69, 73, 74, 76,
                                   80, 81, 82, 83, 84, 85, 86, 87, 89, 90, 91, 92, 94, 95, 98, 99};
// A number listed here gets its own anchor. Adding 7 would send topic 20007 to "m-codes#m7"
// instead of the top of "m-codes", so the page must have that anchor.
constexpr int32_t kMillMCodes[] = {0, 1, 2, 3, 4, 5, 6, 8, 9, 13, 14, 30, 70, 71, 80, 81, 98, 99};

// Builds the rows in three steps: the fixed rows, one row for each listed code, then the wide
// ranges with the keypad rows. Lookups stop at the first match, so the steps can't be swapped
// freely.
std::vector<THelpTopicRange> BuildTopics() {
    std::vector<THelpTopicRange> t = {
        // The main program: windows, dialogs and menu entries by their help context.
        {"Cutvane6", 10, 10, "main-window"},
        {"Cutvane6", 40, 40, "simulation-view#vr"},
        {"Cutvane6", 60, 60, "simulation-view#view-2d"},
        {"Cutvane6", 70, 70, "simulation-view#view-3d"},
        {"Cutvane6", 2280, 2280, "simulation-view"},
        {"Cutvane6", 80, 80, "axis-keys"},
        {"Cutvane6", 110, 110, "block-search"},
        {"Cutvane6", 150, 150, "view-dialogs#auto-datum"},
        {"Cutvane6", 160, 160, "billet-size"},
        {"Cutvane6", 190, 190, "view-dialogs#display-information"},
        {"Cutvane6", 790, 790, "view-dialogs#turbo"},
        {"Cutvane6", 810, 810, "view-dialogs#billet-setup"},
        {"Cutvane6", 830, 830, "view-dialogs#navigation"},
        {"Cutvane6", 890, 890, "view-dialogs#base-type"},
        {"Cutvane6", 230, 230, "editor-tools#padding"},
        {"Cutvane6", 340, 340, "editor-tools#padding"},
        {"Cutvane6", 240, 280, "editor-tools#alter-values"},
        {"Cutvane6", 290, 290, "editor-tools#line-end"},
        {"Cutvane6", 330, 330, "editor-tools#line-end"},
        {"Cutvane6", 380, 380, "editor-tools#colour-preferences"},
        {"Cutvane6", 440, 440, "program-information"},
        {"Cutvane6", 500, 500, "select-machine"},
        {"Cutvane6", 510, 510, "machine-settings"},
        {"Cutvane6", 560, 560, "editor"},
        {"Cutvane6", 1020, 1020, "editor#editor-menu"},
        {"Cutvane6", 1030, 1030, "editor#edit-menu"},
        {"Cutvane6", 1040, 1040, "editor#search-menu"},
        {"Cutvane6", 1050, 1050, "editor-tools"},
        {"Cutvane6", 1060, 1060, "editor#preferences-menu"},
        {"Cutvane6", 2010, 2010, "editor#hi-light"},
        {"Cutvane6", 2020, 2020, "editor#find"},
        {"Cutvane6", 2030, 2030, "editor#goto-line"},
        {"Cutvane6", 2040, 2040, "editor#check-syntax"},
        {"Cutvane6", 2050, 2090, "editor-tools#alter-values"},
        {"Cutvane6", 2100, 2110, "editor-tools#case"},
        {"Cutvane6", 2120, 2130, "editor-tools#padding"},
        {"Cutvane6", 2140, 2150, "editor-tools#line-end"},
        {"Cutvane6", 2160, 2160, "editor-tools#line-numbering"},
        {"Cutvane6", 2170, 2220, "editor#preferences-menu"},
        {"Cutvane6", 600, 600, "control-panel"},
        {"Cutvane6", 601, 601, "control-panel#home"},
        {"Cutvane6", 602, 602, "control-panel#jog"},
        {"Cutvane6", 603, 603, "control-panel#auto"},
        {"Cutvane6", 604, 604, "control-panel#mdi"},
        {"Cutvane6", 690, 690, "toolbar-setup"},
        {"Cutvane6", 760, 760, "offsets#tool-offsets"},
        {"Cutvane6", 780, 780, "offsets#tool-library"},
        {"Cutvane6", 870, 870, "offsets#work-offsets"},
        {"Cutvane6", 871, 871, "set-datum#not-set"},
        {"Cutvane6", 800, 800, "menu-tools"},
        {"Cutvane6", 860, 860, "block-wizard#header"},
        {"Cutvane6", 880, 880, "messages#files-missing"},
        {"Cutvane6", 900, 900, "fast-editor"},
        {"Cutvane6", 901, 901, "fast-editor#edit-menu"},
        {"Cutvane6", 903, 903, "import-drawing#layers"},
        {"Cutvane6", 904, 904, "import-drawing#billet"},
        {"Cutvane6", 905, 905, "import-drawing#cuts"},
        {"Cutvane6", 3090, 3090, "connect-controller#problems"},
        // The programming help: the topic of a code is 10000 + G or 20000 + M.
        {"Mill", 10, 10, "contents"},
    };
    // The anchor comes from the bare number without padding: 84 gives topic 10084 and the page
    // "g-codes#g84", while 0 gives 10000 and "g-codes#g0".
    for (const int32_t g : kMillGCodes)
        t.push_back({"Mill", 10000 + g, 10000 + g, "g-codes#g" + std::to_string(g)});
    for (const int32_t m : kMillMCodes)
        t.push_back({"Mill", 20000 + m, 20000 + m, "m-codes#m" + std::to_string(m)});
    // The two wide Mill ranges must come after the code rows. Topic 10005 has no row of its own
    // and falls through to "g-codes"; placed earlier, the range would also catch 10084 and its
    // anchor would never be reached. The keypad rows don't overlap within a file, so their order
    // is free.
    const std::vector<THelpTopicRange> rest = {
        {"Mill", 10000, 19999, "g-codes"},
        {"Mill", 20000, 29999, "m-codes"},
        // The emulated 21i: keypad codes, the operator panel's commands + 500, soft keys 1000, the
        // E-stop 1001.
        {"FanucHelp", 32, 32, "keypad#address"},
        {"FanucHelp", 48, 57, "keypad#address"},
        {"FanucHelp", 59, 59, "keypad#eob"},
        {"FanucHelp", 65, 90, "keypad#address"},
        {"FanucHelp", 106, 107, "keypad#address"},
        {"FanucHelp", 187, 191, "keypad#address"},
        {"FanucHelp", 219, 222, "keypad#address"},
        {"FanucHelp", 8, 8, "keypad#can"},
        {"FanucHelp", 16, 16, "keypad#shift"},
        {"FanucHelp", 29, 29, "keypad#input"},
        {"FanucHelp", 33, 34, "keypad#page"},
        {"FanucHelp", 37, 40, "keypad#cursor"},
        {"FanucHelp", 46, 46, "keypad#delete"},
        {"FanucHelp", 233, 233, "keypad#alter"},
        {"FanucHelp", 234, 234, "keypad#insert"},
        {"FanucHelp", 43, 43, "keypad#reset"},
        {"FanucHelp", 42, 42, "keypad#help"},
        {"FanucHelp", 24, 24, "function-keys#pos"},
        {"FanucHelp", 25, 25, "function-keys#prog"},
        {"FanucHelp", 26, 26, "function-keys#offset"},
        {"FanucHelp", 30, 30, "function-keys#system"},
        {"FanucHelp", 31, 31, "function-keys#message"},
        {"FanucHelp", 232, 232, "function-keys#graph"},
        {"FanucHelp", 1000, 1000, "soft-keys"},
        {"FanucHelp", 1001, 1001, "operator-panel#estop"},
        {"FanucHelp", 1499, 1599, "operator-panel"},
        // The emulated 0M: its keys' codes (every character key gives 2000), the same panel.
        {"FanucOM", 2000, 2000, "keypad#address"},
        {"FanucOM", 8, 8, "keypad#can"},
        {"FanucOM", 27, 27, "keypad#reset"},
        {"FanucOM", 33, 34, "keypad#page"},
        {"FanucOM", 37, 40, "keypad#cursor"},
        {"FanucOM", 46, 46, "keypad#delete"},
        {"FanucOM", 146, 146, "keypad#alter"},
        {"FanucOM", 147, 147, "keypad#insert"},
        {"FanucOM", 151, 151, "keypad#input"},
        {"FanucOM", 235, 235, "keypad#help"},
        {"FanucOM", 148, 148, "function-keys#pos"},
        {"FanucOM", 149, 149, "function-keys#prog"},
        {"FanucOM", 150, 150, "function-keys#offset"},
        {"FanucOM", 152, 152, "function-keys#diagnos"},
        {"FanucOM", 154, 154, "function-keys#graph"},
        {"FanucOM", 155, 155, "function-keys#start"},
        {"FanucOM", 1000, 1000, "soft-keys"},
        {"FanucOM", 1001, 1001, "operator-panel#estop"},
        {"FanucOM", 1499, 1599, "operator-panel"},
    };
    t.insert(t.end(), rest.begin(), rest.end());
    return t;
}

// The companion tools' search page is their index.
const std::vector<THelpNamedPage> kNamedPages = {
    {"Cutvane6", "contents", "contents"},  {"Cutvane6", "index", "index"},
    {"Mill", "contents", "contents"},      {"Mill", "index", "index"},
    {"FanucHelp", "contents", "contents"}, {"FanucHelp", "index", "index"},
    {"FanucOM", "contents", "contents"},   {"FanucOM", "index", "index"},
    {"Serilink", "contents", "contents"},  {"Serilink", "search", "search"},
    {"Serilink", "index", "search"},       {"Serilink", "howtouse", "howtouse"},
    {"Netroster", "contents", "contents"}, {"Netroster", "search", "search"},
    {"Netroster", "index", "search"},      {"Netroster", "howtouse", "howtouse"},
};

// The size check comes first because std::equal walks b for the length of a and would run past the
// end of a shorter b. The cast keeps negative char values away from tolower, which accepts only
// unsigned char values and EOF.
bool SameFolder(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

std::span<const THelpTopicRange> HelpTopicTable() {
    // Built once, on the first call, and kept until the program ends, so the returned span stays
    // valid and later lookups cost only the scan.
    static const std::vector<THelpTopicRange> table = BuildTopics();
    return table;
}

// This vector is filled during static initialisation, not on first call like the topic table, so
// it should be read only after that.
std::span<const THelpNamedPage> HelpNamedPageTable() {
    return kNamedPages;
}

// Cuts at the last slash or backslash, then at the last dot: "C:\Prog\Mill.chm" becomes
// "Mill.chm", then "Mill". A name without either passes through unchanged, and a path ending in a
// separator gives an empty name.
std::string HelpFolder(const std::string& file) {
    // Windows-style names ("C:\\Prog\\Mill.chm") as well as our own paths.
    std::string name =
        file.substr(file.find_last_of("/\\") == std::string::npos ? 0 : file.find_last_of("/\\") + 1);
    const size_t dot = name.find_last_of('.');
    // A dot in first place is kept, so ".chm" doesn't shrink to an empty folder name.
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

// Both ends of a range count, so 240 and 280 each open "editor-tools#alter-values". A file with
// named pages only, such as Serilink, gets an empty result for every number.
std::string HelpTopicPage(const std::string& file, int32_t topic) {
    const std::string folder = HelpFolder(file);
    for (const THelpTopicRange& row : HelpTopicTable())
        if (SameFolder(row.Folder, folder) && topic >= row.First && topic <= row.Last) return row.Page;
    return {};
}

// The folder matches in any letter case but the name must match exactly: "index" of "serilink.hlp"
// gives "search", while "Index" gives an empty string.
std::string HelpNamedPage(const std::string& file, const std::string& name) {
    const std::string folder = HelpFolder(file);
    for (const THelpNamedPage& row : HelpNamedPageTable())
        if (SameFolder(row.Folder, folder) && row.Name == name) return row.Page;
    return {};
}

// Takes a page as the lookups return it. Test for an empty page first, since it would produce a
// file called ".html". Whether the file exists isn't checked here, and a folder in no table is
// used as it was spelled.
std::string HelpPageFile(const std::string& file, const std::string& page) {
    std::string folder = HelpFolder(file);
    // The folders keep the help files' own spelling; a caller that spells the name otherwise
    // ("cutvane6.chm") still finds them.
    for (const THelpNamedPage& row : HelpNamedPageTable())
        if (SameFolder(row.Folder, folder)) folder = row.Folder;
    // The anchor belongs to the address, not the file: "g-codes#g84" becomes "g-codes". Without a
    // "#", find returns npos and substr keeps the whole name.
    const std::string name = page.substr(0, page.find('#'));
    return (std::filesystem::path(win::ProgramDataDir()) / "help" / folder / (name + ".html")).string();
}

} // namespace vcl
