// The main window's user utilities: the Utilities menu and toolbar, starting them and handing them
// files.
#include "control/Config_Menu_Tools.h"
#include "control/MenuConfigTools.h"
#include "control/MultiAppExt.h"
#include "control/base.h"
#include "control/main_form3_2.h"
#include "core/BasicInput.h"
#include "core/NetUtils.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/ShowModal.h"

#include <QAction>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace {

QIcon ProgramIcon(const std::string& prog) {
    return QFileIconProvider().icon(QFileInfo(QString::fromStdString(prog)));
}

// The caption shortened by its last characters until it and "..." fit the width.
QString FitCaption(const QString& caption, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(caption) <= width) return caption;
    QString text = caption;
    // The loop also stops at an empty text, so a very narrow button shows just "...".
    while (!text.isEmpty() && metrics.horizontalAdvance(text + "...") > width)
        text.chop(1);
    return text + "...";
}

} // namespace

// The configuration form is created on first use and then kept, because it owns the utility list
// that MenuToolClick and OpenApp read. The menu is rebuilt however the dialog was closed.
void TMillingMainForm::MenuConfigUtilitiesClick() {
    if (!MenuToolsConfig) MenuToolsConfig = std::make_unique<TMenuConfigTools>(this, NetUtil->MainIni.get());
    vclui::ShowModal(*MenuToolsConfig);
    BuildToolsMenu(MenuToolsConfig->GetUtilsList());
}

// Rebuilds the menu, the toolbar buttons and the input filters from one list. It has to run again
// after the list changes, because the tags hold list positions.
void TMillingMainForm::BuildToolsMenu(TMenuConfigList& List) {
    const QList<QAction*> items = MenuUtilities->actions();
    // Starting at 1 keeps the first action, here and on the toolbar. The loop runs over a copy of
    // the action list, so removing entries does not disturb it.
    for (int i = 1; i < items.size(); ++i) {
        MenuUtilities->removeAction(items[i]);
        // Deletion waits for the event loop, so an action that is still sending its signal is not
        // destroyed under it.
        items[i]->deleteLater();
    }
    QToolBar* bar = Toolbar("Toolbar_Utilities");
    const QList<QAction*> buttons = bar->actions();
    for (int i = 1; i < buttons.size(); ++i) {
        bar->removeAction(buttons[i]);
        buttons[i]->deleteLater();
    }
    TBasicInput* source = core ? core->theInput : nullptr;
    // The filters start again from Inputs before the utilities add theirs, with "Any file" coming
    // last.
    if (source) source->CreateFilter(Inputs);
    if (!List.empty()) MenuUtilities->addSeparator();
    QAction* first = Command("UtilityBrowseButt");
    QWidget* firstButton = first ? bar->widgetForAction(first) : nullptr;
    // New captions are fitted to the width of the existing browse button, or to 75 pixels if it
    // has no widget.
    const int buttonWidth = firstButton ? firstButton->width() : 75;
    for (size_t i = 0; i < List.size(); ++i) {
        TMenuConfig& tool = *List[i];
        // The tag is the list position plus 1000, so the third utility gets 1002 and MenuToolClick
        // turns it back into 2.
        const int tag = 1000 + static_cast<int>(i);
        QAction* item = MenuUtilities->addAction(QString::fromStdString(tool.Title));
        item->setData(tag);
        connect(item, &QAction::triggered, this, [this, tag] { MenuToolClick(tag); });
        // The filter's index is kept in the utility so that OpenApp can tell which one the user's
        // chosen filter belongs to.
        if (!tool.GetExtents().empty() && source)
            tool.FilterIndex = source->AddFilter(tool.Title + " file", tool.GetExtents());
        if (tool.VisBtn) {
            QString hint = QString::fromStdString(tool.Title);
            // Drops the first shortcut mark, so "&Editor" gives "Editor". Without one the removal
            // length is 0 and the text stays whole.
            hint.remove(hint.indexOf('&'), hint.indexOf('&') >= 0 ? 1 : 0);
            QAction* button =
                bar->addAction(ProgramIcon(tool.Prog), FitCaption(QString::fromStdString(tool.Title),
                                                                  bar->fontMetrics(), buttonWidth));
            button->setToolTip(hint);
            button->setData(tag);
            connect(button, &QAction::triggered, this, [this, tag] { MenuToolClick(tag); });
        }
    }
    if (source) source->AddFilter("Any file", {"*"});
}

void TMillingMainForm::MenuToolClick(int32_t Tag) {
    if (!MenuToolsConfig) return;
    TMenuConfigList& list = MenuToolsConfig->GetUtilsList();
    const int index = Tag - 1000;
    // Rejects a tag that no longer fits the current list.
    if (index < 0 || index >= static_cast<int>(list.size())) return;
    TMenuConfig& tool = *list[static_cast<size_t>(index)];
    // A running utility is not started twice; its own window stays where the desktop keeps it.
    if (tool.Running()) return;
    ProgramStarter(tool);
}

// Picks a utility for the file: first by the active filter, then by extension, asking the user
// only if several fit. If none is chosen, nothing is started.
void TMillingMainForm::OpenApp(const std::string& FileName) {
    CanSave(false);
    if (!MenuToolsConfig) return;
    TMenuConfigList& list = MenuToolsConfig->GetUtilsList();
    TBasicInput* source = core ? core->theInput : nullptr;
    const int32_t filterIndex = source ? source->GetFilterIndex() : 0;
    std::string ext = vcl::UpperCase(vcl::ExtractFileExt(FileName));
    // The dot is dropped because the extents are compared without one: "part.dxf" is looked up as
    // "DXF".
    if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
    TMenuConfig* chosen = nullptr;
    std::vector<TMenuConfig*> candidates;
    for (auto& tool : list) {
        // Index 0 means the utility has no filter. A match here ends the search at once and
        // outranks matches by extension.
        if (tool->FilterIndex != 0 && tool->FilterIndex == filterIndex) {
            chosen = tool.get();
            break;
        }
        for (const std::string& e : tool->GetExtents())
            if (vcl::UpperCase(e) == ext) {
                candidates.push_back(tool.get());
                // Stops after the first match so that a utility appears only once among the
                // candidates.
                break;
            }
    }
    if (!chosen && candidates.size() == 1) chosen = candidates[0];
    if (!chosen && candidates.size() > 1) {
        TAppMultiExt chooser(this, candidates);
        if (vclui::ShowModal(chooser) == QDialog::Accepted) chosen = chooser.Selected();
    }
    if (!chosen) return;
    // Moves the input filter to the chosen utility, so the same filter decides directly next time.
    if (source && chosen->FilterIndex != 0) source->SetFilterIndex(chosen->FilterIndex);
    // No drop message reaches another program here: the file goes as the argument of a new start.
    ProgramStarterWithFile(*chosen, FileName);
}
