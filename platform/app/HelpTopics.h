// Where each help request lands: the help files the windows name ("Cutvane6.chm", "Mill.chm",
// "FanucHelp.hlp", ...), their context and topic numbers, and the named pages of the companion tools'
// Help menus, mapped to our own pages help/<help file without extension>/<page>.html in the shipped
// data folder.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vcl {

// The help file of the main program and of every window that names only a help context.
inline constexpr const char* MainHelpFile = "Cutvane6.chm";

// Topics First..Last of a help file open Page ("name" or "name#anchor", without ".html").
struct THelpTopicRange {
    std::string Folder; // the help file's name without extension
    int32_t First, Last;
    std::string Page;
};
// A named page of a help file ("contents", "search", "howtouse").
struct THelpNamedPage {
    std::string Folder;
    std::string Name;
    std::string Page;
};

// The tables, for the help service and for the checks that every entry has its page. A topic takes
// the first range that holds it, so exact entries come before the wide ones of the same file.
std::span<const THelpTopicRange> HelpTopicTable();
std::span<const THelpNamedPage> HelpNamedPageTable();

// The help file's folder name: "Cutvane6" for "Cutvane6.chm" or ".../FanucHelp.hlp".
std::string HelpFolder(const std::string& file);
// The page of a topic or of a named page ("name#anchor"); empty when the tables have none.
std::string HelpTopicPage(const std::string& file, int32_t topic);
std::string HelpNamedPage(const std::string& file, const std::string& name);
// The page's file under the shipped data folder: <data>/help/<folder>/<name>.html (no anchor).
std::string HelpPageFile(const std::string& file, const std::string& page);

} // namespace vcl
