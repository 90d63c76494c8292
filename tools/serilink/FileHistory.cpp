/*
 * Holds the recent paths in a vector and mirrors them in a menu; loading, saving and adding each
 * end by rebuilding the items. The INI file passes through only on load and save, so an added path
 * is not stored until SaveHistory runs.
 */
#include "tools/serilink/FileHistory.h"

#include <QAction>
#include <QMenu>

#include <algorithm>

namespace serilink {

namespace {
constexpr const char* kSection = "FILE HISTORY";
}

// Only key names are read: their order in the file gives the age, and the stored ranks are
// ignored.
std::vector<std::string> ReadFileHistory(vcl::TCustomIniFile& Ini) {
    vcl::TStringList keys;
    Ini.ReadSection(kSection, keys);
    std::vector<std::string> files;
    for (int32_t i = 0; i < keys.Count(); ++i)
        files.push_back(keys[i]);
    return files;
}

TFileHistory::~TFileHistory() {
    // The menu may already be gone with its window; the items are its children.
    FItems.clear();
}

void TFileHistory::LoadHistory(vcl::TCustomIniFile& Ini, QMenu* Menu) {
    FMenu = Menu;
    FFiles = ReadFileHistory(Ini);
    BuildMenu();
}

void TFileHistory::SaveHistory(vcl::TCustomIniFile& Ini) {
    // Erased first, so paths dropped from the list do not linger and the keys are written in list
    // order.
    Ini.EraseSection(kSection);
    const auto count = static_cast<int32_t>(FFiles.size());
    for (int32_t i = 0; i < count; ++i)
        Ini.WriteInteger(kSection, FFiles[static_cast<size_t>(i)], count - i);
    BuildMenu();
}

void TFileHistory::AddFile(const std::string& Path) {
    FFiles.push_back(Path);
    // With Size 3 and a, b, c stored, adding d leaves b, c, d. A Size of zero or less empties the
    // list.
    while (static_cast<int32_t>(FFiles.size()) > std::max(Size, 0))
        FFiles.erase(FFiles.begin());
    BuildMenu();
}

std::vector<std::string> TFileHistory::MenuPaths() const {
    const auto n = std::min<size_t>(FFiles.size(), static_cast<size_t>(std::max(Size, 0)));
    std::vector<std::string> paths;
    for (size_t i = n; i-- > 0;)
        paths.push_back(FFiles[i]);
    return paths;
}

void TFileHistory::BuildMenu() {
    // The QPointer turns null when the menu is destroyed, and its child items go with it; deleting
    // them here would free them twice.
    if (!FMenu) {
        FItems.clear(); // gone with their menu
        return;
    }
    for (QAction* item : FItems) {
        FMenu->removeAction(item);
        delete item;
    }
    FItems.clear();
    for (const std::string& path : MenuPaths()) {
        // A "&" in a path is text, not an accelerator.
        auto* item = new QAction(QString::fromStdString(path).replace("&", "&&"), FMenu);
        // Keeps the plain path, as the visible text has its ampersands doubled.
        item->setData(QString::fromStdString(path));
        QObject::connect(item, &QAction::triggered, item, [this, item, path] {
            if (OnClick) OnClick(item, path);
        });
        FMenu->addAction(item);
        FItems.push_back(item);
    }
}

} // namespace serilink
