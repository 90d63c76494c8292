/*
 * Turns the list of recent files into menu actions and writes it back to disk when it changes.
 * Start, AddRecent and RecentClick edit History and then call Rebuild, which trims the list and
 * replaces the block of actions from N1 to N2; the latter two then save. A click finds its entry
 * from its place in the menu, so History and the block must keep the same order.
 */
#include "core/Menu2.h"

#include <QAction>
#include <QMenu>

#include "core/NetUtils.h"
#include "platform/app/Dialogs.h"
#include "platform/rtl/FileNames.h"

namespace {

// A caption shows "&" as the accelerator mark, so a path keeps its own "&" by doubling it.
QString CaptionOf(int32_t number, const std::string& path) {
    QString shown = QString::fromStdString(path);
    shown.replace(QLatin1Char('&'), QLatin1String("&&"));
    // Entry 3 with the path /a&b becomes "&3 /a&&b", which makes 3 the accelerator.
    return QLatin1Char('&') + QString::number(number) + QLatin1Char(' ') + shown;
}

} // namespace

TMenu2::TMenu2(QObject* owner) : QObject(owner) {
    if (NetUtil != nullptr) Fini = vcl::ChangeFileExt(NetUtil->get_EXE_INI(), ".HST");
    History.SetCaseSensitive(true);
}

TMenu2::~TMenu2() {
    // A save that failed earlier is tried once more here.
    if (FDirty) SaveHistory();
}

void TMenu2::Start() {
    vcl::TStringList loaded;
    if (!Fini.empty() && vcl::FileExists(Fini) && loaded.LoadFromFile(Fini)) {
        History.Clear();
        History.AddStrings(loaded);
    }
    Rebuild();
}

void TMenu2::AddRecent(const std::string& FileName) {
    const int found = History.IndexOf(FileName);
    if (found >= 0) History.Delete(found);
    History.Insert(0, FileName);
    Rebuild();
    Curname = FileName;
    SaveHistory();
}

void TMenu2::RecentClick(QAction* item) {
    // The action right after N1 is entry 0. When N1 is not in the menu its position is -1, so the
    // topmost action still gives 0 - (-1) - 1 = 0.
    const int index = PositionInMenu(item) - PositionInMenu(N1) - 1;
    if (index < 0 || index >= History.Count()) return;
    const std::string name = History[index];
    History.Delete(index);
    if (!name.empty()) History.Insert(0, name);
    Rebuild();
    Curname = name;
    SaveHistory();
    if (OnRecentclick) OnRecentclick(item, name);
}

// The entries sit between TopMenuItem and the separator BottomMenuItem; the old ones go and the list,
// cut to MaxItems, is inserted anew with its numbers.
void TMenu2::Rebuild() {
    if (!FTheMenu) return;
    const int32_t index = PositionInMenu(N1) + 1;
    const int32_t bottom = PositionInMenu(N2);
    if (N2 && bottom >= index) {
        // This is a copy of the action list, so the positions stay valid while actions are removed
        // from the menu.
        const QList<QAction*> items = FTheMenu->actions();
        for (int32_t i = index; i <= bottom; ++i) {
            FTheMenu->removeAction(items[i]);
            // The clicked entry is still in use by its own click when the list is rebuilt.
            if (items[i]->parent() == this) items[i]->deleteLater();
        }
        N2 = nullptr;
    }
    // With MaxItems 3 and 5 entries, index 3 is deleted twice; a limit of 0 or less empties the
    // list.
    while (History.Count() > FmaxItems && History.Count() > 0)
        History.Delete(std::max(FmaxItems, 0));
    if (History.Count() == 0) return;

    for (int32_t i = 0; i < History.Count(); ++i) {
        auto* item = new QAction(CaptionOf(i + 1, History[i]), this);
        connect(item, &QAction::triggered, this, [this, item] { RecentClick(item); });
        // Past the last action value() yields null, and insertAction then appends.
        FTheMenu->insertAction(FTheMenu->actions().value(index + i, nullptr), item);
    }
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    separator->setVisible(false);
    FTheMenu->insertAction(FTheMenu->actions().value(index + History.Count(), nullptr), separator);
    N2 = separator;
}

int32_t TMenu2::PositionInMenu(const QAction* item) const {
    if (!FTheMenu || item == nullptr) return -1;
    return static_cast<int32_t>(FTheMenu->actions().indexOf(item));
}

void TMenu2::SaveHistory() {
    if (Fini.empty()) return;
    FDirty = !History.SaveToFile(Fini);
    if (FDirty && !FWarned) {
        FWarned = true;
        vcl::MessageDlg("Could not save recent file history List", vcl::mtWarning, {vcl::mbOK});
    }
}
