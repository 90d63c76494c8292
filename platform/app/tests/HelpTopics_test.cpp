// The help tables against the installed pages and against the sources that name help contexts:
// every context, topic and named page a window can ask for has its page, every anchor is there, and
// every link of every page leads to a page and anchor that exist.
#include "platform/app/Application.h"
#include "platform/app/HelpTopics.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/win/ShellFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

fs::path HelpDir() {
    return fs::path(win::ProgramDataDir()) / "help";
}

// The anchors of a page: id="x" and name="x".
std::set<std::string> Anchors(const std::string& html) {
    std::set<std::string> anchors;
    static const std::regex anchor(R"re(\b(?:id|name)="([^"]+)")re");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), anchor); it != std::sregex_iterator(); ++it)
        anchors.insert((*it)[1]);
    return anchors;
}

// "" when the page (and its anchor) exists, else what is missing.
std::string MissingPage(const fs::path& file, const std::string& anchor) {
    if (!fs::is_regular_file(file)) return file.string() + " does not exist";
    if (!anchor.empty() && !Anchors(ReadText(file)).contains(anchor))
        return file.string() + " has no #" + anchor;
    return {};
}

std::string MissingTablePage(const std::string& folder, const std::string& page) {
    const size_t hash = page.find('#');
    const std::string anchor = hash == std::string::npos ? std::string() : page.substr(hash + 1);
    return MissingPage(vcl::HelpPageFile(folder + ".chm", page), anchor);
}

// Every number of the first group of the pattern in the sources under the folders.
std::set<int> NumbersInSources(const std::vector<std::string>& folders, const std::regex& pattern) {
    std::set<int> found;
    for (const std::string& folder : folders)
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(CV_SOURCE_TREE) / folder)) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".cpp" && ext != ".h") continue;
            if (entry.path().string().find("/tests/") != std::string::npos) continue;
            const std::string text = ReadText(entry.path());
            for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern);
                 it != std::sregex_iterator(); ++it)
                for (size_t g = 1; g < it->size(); ++g)
                    if ((*it)[g].matched) {
                        std::stringstream numbers((*it)[g].str());
                        std::string n;
                        while (std::getline(numbers, n, ','))
                            if (const int v = std::atoi(n.c_str()); v > 0) found.insert(v);
                    }
        }
    return found;
}

} // namespace

TEST(HelpTables, EveryTopicAndNamedPageHasItsInstalledPageAndAnchor) {
    std::set<std::string> folders;
    for (const vcl::THelpTopicRange& row : vcl::HelpTopicTable()) {
        EXPECT_LE(row.First, row.Last) << row.Folder << " " << row.Page;
        EXPECT_EQ(MissingTablePage(row.Folder, row.Page), "") << row.Folder << " topics " << row.First;
        folders.insert(row.Folder);
    }
    for (const vcl::THelpNamedPage& row : vcl::HelpNamedPageTable()) {
        EXPECT_EQ(MissingTablePage(row.Folder, row.Page), "") << row.Folder << " " << row.Name;
        folders.insert(row.Folder);
    }
    // Every help file has its contents and index page.
    for (const std::string& folder : folders)
        for (const char* page : {"contents", "index"})
            EXPECT_NE(vcl::HelpNamedPage(folder + ".hlp", page), "") << folder << " " << page;
    EXPECT_EQ(folders,
              (std::set<std::string>{"Cutvane6", "FanucHelp", "FanucOM", "Mill", "Netroster", "Serilink"}));
}

TEST(HelpTables, EveryHelpContextTheWindowsNameHasAPage) {
    // The ways the windows give their help contexts.
    const std::regex contexts(
        R"re("HelpContext", (\d+)\)|HelpContext = (\d+);|HelpContext\((\d+)\)|SetHelpContext\([^;]*?,\s*(\d+)\);)re"
        R"re(|HelpButton\([^,;]+, (\d+)\)|HelpCtx = (\d+);|mbHelp\}, (\d+)\)|kHelp\[\d+\] = \{([\d, ]+)\})re"
        R"re(|add\(\w+, "\w*", "[^"]*", (\d+),|TGet_token_form dialog\(this, "[^"]*", (?:Tag == 0 \? (\d+) : (\d+)|(\d+)))re"
        R"re(|\{'[A-Z]', (\d+), ")re");
    const std::set<int> named = NumbersInSources({"core", "interpreter", "sim3d", "controllers", "editors",
                                                  "cam", "control", "activex", "platform/app"},
                                                 contexts);
    // Far more than a few: the scan must keep finding them.
    EXPECT_GT(named.size(), 60u);
    for (const int context : named)
        EXPECT_NE(vcl::HelpTopicPage(vcl::MainHelpFile, context), "") << "help context " << context;
    // The control panel's pages give 601 + their index (home, jog, auto, MDI).
    for (int context = 601; context <= 604; ++context)
        EXPECT_NE(vcl::HelpTopicPage(vcl::MainHelpFile, context), "") << context;
    // The block wizard's codes, 10000 + G and 20000 + M, each have their own section.
    const std::string wizard = ReadText(fs::path(CV_SOURCE_TREE) / "editors/MillWiz.h");
    std::smatch g, m;
    ASSERT_TRUE(std::regex_search(wizard, g, std::regex(R"re( GCValue = \{([-\d,\s]+)\})re")));
    ASSERT_TRUE(std::regex_search(wizard, m, std::regex(R"re( MCValue = \{([-\d,\s]+)\})re")));
    for (const auto& [base, list, prefix] :
         {std::tuple{10000, g[1].str(), "g-codes#g"}, {20000, m[1].str(), "m-codes#m"}}) {
        std::stringstream numbers(list);
        for (std::string n; std::getline(numbers, n, ',');)
            if (const int code = std::stoi(n); code >= 0)
                EXPECT_EQ(vcl::HelpTopicPage("Mill.chm", base + code), prefix + std::to_string(code));
    }
    // Any other code still lands on its list, and the plain F1 of the code help on its contents.
    EXPECT_EQ(vcl::HelpTopicPage("Mill.chm", 10000 + 107), "g-codes");
    EXPECT_EQ(vcl::HelpTopicPage("Mill.chm", 20000 + 62), "m-codes");
    EXPECT_EQ(vcl::HelpTopicPage("Mill.chm", 10), "contents");
}

TEST(HelpTables, EveryKeyOfTheEmulatedControlsHasItsHelp) {
    // The 21i: every code of the shipped key map, both columns; the operator panel's commands + 500.
    std::set<int> keys21;
    const std::string ini = ReadText(fs::path(CV_SOURCE_TREE) / "data/Cutvane6.ini");
    const size_t map = ini.find("[Button Map]");
    ASSERT_NE(map, std::string::npos);
    std::stringstream lines(ini.substr(map, ini.find("\n[", map + 1) - map));
    for (std::string line; std::getline(lines, line);) {
        std::smatch codes;
        if (std::regex_match(line, codes, std::regex(R"re(\d+=(\d+),(\d+)\s*)re")))
            for (const int c : {std::stoi(codes[1]), std::stoi(codes[2])})
                if (c != 0) keys21.insert(c);
    }
    EXPECT_GT(keys21.size(), 60u);
    for (const int code : keys21)
        EXPECT_NE(vcl::HelpTopicPage("FanucHelp.hlp", code), "") << "21i key code " << code;
    const std::set<int> commands = NumbersInSources(
        {"fanuc"}, std::regex(R"re(\{\d+, \d+, "[^"]*", "[^"]*", \d, (?:true|false), (\d+)\})re"));
    EXPECT_GT(commands.size(), 25u);
    for (const char* file : {"FanucHelp.hlp", "FanucOM.hlp"}) {
        for (const int command : commands)
            EXPECT_NE(vcl::HelpTopicPage(file, command + 500), "") << file << " command " << command;
        EXPECT_EQ(vcl::HelpTopicPage(file, 1000), "soft-keys");
        EXPECT_EQ(vcl::HelpTopicPage(file, 1001), "operator-panel#estop");
    }
    // The 0M: its control keys give their own code, every character key 2000.
    const std::set<int> controls =
        NumbersInSources({"fanuc"}, std::regex(R"re(\{\{(\d+), -1, -1, -1\}, idCtrl\})re"));
    EXPECT_GT(controls.size(), 12u);
    for (const int code : controls)
        EXPECT_NE(vcl::HelpTopicPage("FanucOM.hlp", code), "") << "0M key " << code;
    EXPECT_EQ(vcl::HelpTopicPage("FanucOM.hlp", 2000), "keypad#address");
}

TEST(HelpPages, EveryLinkOfEveryPageLeadsToAPageAndAnchorThatExist) {
    static const std::regex href(R"re(\bhref="([^"]*)")re");
    int pages = 0, links = 0;
    for (const auto& entry : fs::recursive_directory_iterator(HelpDir())) {
        if (entry.path().extension() != ".html") continue;
        ++pages;
        const std::string html = ReadText(entry.path());
        EXPECT_NE(html.find("<title>"), std::string::npos) << entry.path();
        for (auto it = std::sregex_iterator(html.begin(), html.end(), href); it != std::sregex_iterator();
             ++it) {
            const std::string target = (*it)[1];
            ++links;
            ASSERT_EQ(target.find("://"), std::string::npos)
                << entry.path() << " leaves the help: " << target;
            const size_t hash = target.find('#');
            const std::string file = target.substr(0, hash);
            const std::string anchor = hash == std::string::npos ? std::string() : target.substr(hash + 1);
            const fs::path page = file.empty() ? entry.path() : entry.path().parent_path() / file;
            EXPECT_EQ(MissingPage(page, anchor), "") << "link in " << entry.path();
        }
    }
    EXPECT_GT(pages, 40);
    EXPECT_GT(links, pages * 3);
}

TEST(HelpTables, FileNamesInEverySpellingFindTheirFolder) {
    const struct {
        std::string file;
        std::string folder;
    } cases[] = {{"Cutvane6.chm", "Cutvane6"},
                 {"C:\\Morvane\\Mill.chm", "Mill"},
                 {"/opt/cutvane/FanucHelp.hlp", "FanucHelp"},
                 {"Serilink", "Serilink"}};
    for (const auto& c : cases)
        EXPECT_EQ(vcl::HelpFolder(c.file), c.folder) << c.file;
    // The program file's own name, lower case, still reaches the main help.
    EXPECT_EQ(fs::path(vcl::HelpPageFile("cutvane6.chm", "editor#find")).parent_path().filename(),
              "Cutvane6");
    EXPECT_EQ(fs::path(vcl::HelpPageFile("cutvane6.chm", "editor#find")).filename(), "editor.html");
}

TEST(HelpService, ATopicWithoutAPageIsToldInOneLine) {
    // No window here: the page cannot be shown, which is told, and recorded for the tests.
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("Help topic 99 of Cutvane6 could not be opened.");
    vcl::Application.HelpContext(99);
    EXPECT_EQ(vcl::Application.LastHelpShown().Page, "");
    EXPECT_FALSE(vcl::Application.LastHelpShown().Shown);
    dialogs.Message("The help page nosuch.html of Serilink could not be opened.");
    vcl::Application.HelpPage("Serilink.hlp", "nosuch");
}
