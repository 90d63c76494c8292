// TMenu2: the recently opened program files, kept in the history file (".HST") beside the main
// settings INI and shown as numbered items inside a menu.
#pragma once

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/rtl/StringList.h"

class QAction;
class QMenu;

// Sender is the clicked QAction.
using ERecentClicked = std::function<void(void* Sender, const std::string& Filename)>;

// The owner sets MaxItems, TheMenu, TopMenuItem and OnRecentclick, then calls Start once its menus
// exist. The entries are listed in TheMenu after TopMenuItem (at the top of TheMenu when TopMenuItem
// is no item of it), closed by an invisible separator (BottomMenuItem). The history file is written
// whenever the list changes; paths compare exactly, as Linux file names do.
class TMenu2 : public QObject {
public:
    // The history file is the main INI's path (NetUtil) with the extension ".HST"; none without NetUtil.
    explicit TMenu2(QObject* owner = nullptr);
    ~TMenu2() override;
    TMenu2(const TMenu2&) = delete;
    TMenu2& operator=(const TMenu2&) = delete;

    // Loads the history and rebuilds the menu; a missing or unreadable file leaves the list as it is.
    void Start();
    // Moves the file to the top of the list (adding it when new), rebuilds the menu and saves.
    void AddRecent(const std::string& FileName);

    int32_t MaxItems() const { return FmaxItems; }
    void SetMaxItems(int32_t value) { FmaxItems = value; }
    QAction* TopMenuItem() const { return N1; }
    void SetTopMenuItem(QAction* value) { N1 = value; }
    QAction* BottomMenuItem() const { return N2; }
    void SetBottomMenuItem(QAction* value) { N2 = value; }
    QMenu* TheMenu() const { return FTheMenu; }
    void SetTheMenu(QMenu* value) { FTheMenu = value; }
    ERecentClicked OnRecentclick;

    const std::string& IniFile() const { return Fini; }
    void SetIniFile(std::string fileName) { Fini = std::move(fileName); }
    // The file most recently added or chosen.
    const std::string& CurName() const { return Curname; }
    // The entries, newest first.
    const vcl::TStringList& Entries() const { return History; }

    // What clicking an entry does: moves it to the top, rebuilds, saves and tells the owner.
    void RecentClick(QAction* item);

private:
    void Rebuild();
    int32_t PositionInMenu(const QAction* item) const;
    void SaveHistory();

    int32_t FmaxItems = 0;
    std::string Fini;
    std::string Curname;
    vcl::TStringList History;
    QPointer<QAction> N1;
    QPointer<QAction> N2;
    QPointer<QMenu> FTheMenu;
    bool FDirty = false;  // a change not yet on disk
    bool FWarned = false; // the user was told once that the history cannot be saved
};
