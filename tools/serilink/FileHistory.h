// TFileHistory: the recent-files list behind "&Reopen": paths oldest first, kept in the settings
// file's "FILE HISTORY" section (the path as key, its rank as value, the newest 1), shown newest
// first as menu items.
#pragma once

#include "platform/rtl/IniFiles.h"

#include <QPointer>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QAction;
#include <QMenu>

namespace serilink {

class TFileHistory {
public:
    TFileHistory() = default;
    ~TFileHistory();
    TFileHistory(const TFileHistory&) = delete;
    TFileHistory& operator=(const TFileHistory&) = delete;

    int32_t Size = 10;
    // Given to every item made: the sender is the item, Path its file.
    std::function<void(void* Sender, const std::string& Path)> OnClick;

    // Remembers the menu, reads the section's key names in file order and builds the items.
    void LoadHistory(vcl::TCustomIniFile& Ini, QMenu* Menu);
    // Writes the section anew (oldest first, ranks list length down to 1) and builds the items.
    void SaveHistory(vcl::TCustomIniFile& Ini);
    // Appends the path, drops the oldest beyond Size, builds the items.
    void AddFile(const std::string& Path);
    // Replaces the items this list made in the menu: the newest min(count, Size) entries first.
    void BuildMenu();

    const std::vector<std::string>& Files() const { return FFiles; }
    // The paths of the items shown, top first.
    std::vector<std::string> MenuPaths() const;

private:
    std::vector<std::string> FFiles;
    QPointer<QMenu> FMenu;
    std::vector<QAction*> FItems;
};

// Reads "FILE HISTORY" key names in file order (for tools that share the list's file form).
std::vector<std::string> ReadFileHistory(vcl::TCustomIniFile& Ini);

} // namespace serilink
