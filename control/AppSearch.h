// TSearchApps: "Application Search": the drives of this computer and a walk of their folders for the
// maker's compatible programs.
#pragma once

#include "control/Config_Menu_Tools.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QListWidget;
class QPushButton;
class QStatusBar;

// One mounted file system as a drive line.
struct TSearchDrive {
    std::string Name;       // "Local Disk", "Floppy Disk", "CD-ROM", "RAM Disk", or the network source
    std::string MountPoint; // the search path
    bool Checked = false;
};

// The drives of a mount table text (/proc/self/mounts form), typed by file system; pseudo file
// systems are left out, a mount point listed twice counts once.
std::vector<TSearchDrive> DrivesOfMountTable(const std::string& MountTable);

// The status text of a folder too wide for Width: the leading parts that fit, "/.../" and the last
// folder name (split at "/" only, so blanks inside names are kept).
std::string ShortenFolderText(const std::string& Folder, int Width,
                              const std::function<int(const std::string&)>& TextWidth);

class TSearchApps : public QDialog {
public:
    // Drives from the running system's mount table.
    explicit TSearchApps(QWidget* Owner);
    // Drives given (tests).
    TSearchApps(QWidget* Owner, std::vector<TSearchDrive> Drives);

    void AddCandidate(std::unique_ptr<TMenuConfig> Tool);
    const TMenuConfigList& Candidates() const { return candidates_; }
    TMenuConfigList TakeCandidates() { return std::move(candidates_); }

    void OKBtnClick();
    void CancelBtnClick();
    // Walks the checked drives; the first to find all stops the walk.
    void FindInstalls();
    // True when a candidate line is marked found.
    bool Found(int Index) const;

    QListWidget* AppList = nullptr;
    QListWidget* DriveList = nullptr;
    QStatusBar* PathBar = nullptr;
    QPushButton* OKBtn = nullptr;
    bool DoCancel = true;
    // Called after each entry of the walk (tests press Cancel from here).
    std::function<void(const std::string& Entry)> OnEntry;

private:
    void Build();
    // True when everything was found.
    bool SearchFolder(const std::string& Folder, uint64_t Device);
    std::vector<TSearchDrive> drives_;
    TMenuConfigList candidates_;
    int left_ = 0;
};
