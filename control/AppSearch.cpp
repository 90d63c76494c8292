/*
 * Searches mounted file systems for the programs of a list of menu entries and stores the full
 * path of each one it finds. The mount table is reduced to a list of drives, which the dialog
 * shows beside the candidates, both with check marks. OK runs the walk inside the click handler,
 * and messages are pumped during it so that the window stays alive and Cancel can stop it. The
 * enabled flag of a row doubles as search state, and left_ counts the checked programs still to be
 * found.
 */
#include "control/AppSearch.h"

#include "platform/app/Application.h"
#include "platform/rtl/Strings.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The name and the initial check of a file-system type; "" leaves it out.
struct TKind {
    // Null means that the drive is shown under its mount source instead of a fixed name.
    const char* Name;
    bool Checked;
};

// Types in none of the sets, such as proc or sysfs, get the empty name and so drop out of the
// list.
TKind KindOf(const std::string& type, const std::string& source) {
    static const std::set<std::string> fixed = {"ext2",  "ext3",  "ext4",     "xfs",    "btrfs",
                                                "zfs",   "jfs",   "reiserfs", "f2fs",   "ntfs",
                                                "ntfs3", "exfat", "overlay",  "fuseblk"};
    static const std::set<std::string> removable = {"vfat", "msdos", "fat"};
    static const std::set<std::string> network = {"nfs",        "nfs4", "cifs", "smb3", "smbfs",
                                                  "fuse.sshfs", "9p",   "afs",  "ceph", "glusterfs"};
    static const std::set<std::string> cdrom = {"iso9660", "udf"};
    static const std::set<std::string> ram = {"tmpfs", "ramfs"};
    if (fixed.count(type)) return {"Local Disk", true};
    if (removable.count(type)) return {"Floppy Disk", false};
    if (network.count(type)) return {nullptr, true};
    if (cdrom.count(type)) return {"CD-ROM", false};
    // Only tmpfs mounts a user put where files live are offered; system ones (/run, /dev ...) are pseudo.
    if (ram.count(type) && source.rfind("/", 0) != 0) return {"RAM Disk", false};
    return {"", false};
}

// Mount table fields escape blanks as octal ("\040").
std::string Unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() + 0 && std::isdigit(static_cast<unsigned char>(s[i + 1]))) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 3), nullptr, 8));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The added slash makes the match stop at whole folder names: /dev/shm counts as a system mount,
// /devel does not.
bool SystemMount(const std::string& point) {
    for (const char* p : {"/proc", "/sys", "/dev", "/run"})
        if (point == p || point.rfind(std::string(p) + "/", 0) == 0) return true;
    return false;
}

} // namespace

// Keeps the order of the table. A line "/dev/sda1 /mnt/My\040Disk ext4 rw" gives the name "Local
// Disk", the mount point "/mnt/My Disk" and a set check mark; a line with fewer than three fields
// is skipped.
std::vector<TSearchDrive> DrivesOfMountTable(const std::string& MountTable) {
    std::vector<TSearchDrive> drives;
    std::set<std::string> seen;
    std::istringstream in(MountTable);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string source, point, type;
        if (!(fields >> source >> point >> type)) continue;
        point = Unescape(point);
        // The first line for a mount point wins. The point is recorded before its type is judged,
        // so a later line for it is ignored even if the first one is left out.
        if (SystemMount(point) || !seen.insert(point).second) continue;
        const TKind kind = KindOf(type, source);
        if (kind.Name != nullptr && *kind.Name == '\0') continue;
        drives.push_back({kind.Name ? kind.Name : Unescape(source), point, kind.Checked});
    }
    return drives;
}

// Keeps the last folder and as many leading ones as fit, with "/.../" between them. If a character
// is 1 wide and Width is 13, "/usr/share/doc/pkg" (18) becomes "/usr/.../pkg" (12), because adding
// "/share" would make 18 again. The result can still be wider than Width when the last folder
// alone is too long.
std::string ShortenFolderText(const std::string& Folder, int Width,
                              const std::function<int(const std::string&)>& TextWidth) {
    if (TextWidth(Folder) <= Width) return Folder;
    std::vector<std::string> parts;
    size_t start = 0;
    // An absolute path yields an empty first part, which gives the result its leading slash.
    while (start <= Folder.size()) {
        const size_t end = std::min(Folder.find('/', start), Folder.size());
        parts.push_back(Folder.substr(start, end - start));
        start = end + 1;
    }
    // With fewer than three parts there is no middle to drop.
    if (parts.size() < 3) return Folder;
    const std::string tail = "/.../" + parts.back();
    std::string head = parts[0];
    for (size_t i = 1; i + 1 < parts.size(); ++i) {
        const std::string longer = head + "/" + parts[i];
        if (TextWidth(longer + tail) > Width) break;
        head = longer;
    }
    return head + tail;
}

TSearchApps::TSearchApps(QWidget* Owner) : QDialog(Owner) {
    std::ifstream in("/proc/self/mounts");
    std::stringstream table;
    table << in.rdbuf();
    drives_ = DrivesOfMountTable(table.str());
    Build();
}

TSearchApps::TSearchApps(QWidget* Owner, std::vector<TSearchDrive> Drives)
    : QDialog(Owner), drives_(std::move(Drives)) {
    // Build fills the drive list from drives_, so drives_ has to be set first.
    Build();
}

void TSearchApps::Build() {
    setWindowTitle("Application Search ");
    setObjectName("SearchApps");
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    auto* layout = new QVBoxLayout(this);
    auto* lists = new QHBoxLayout;
    AppList = new QListWidget(this);
    AppList->setObjectName("AppList");
    DriveList = new QListWidget(this);
    DriveList->setObjectName("DriveList");
    lists->addWidget(AppList);
    lists->addWidget(DriveList);
    layout->addLayout(lists);
    // Row i of DriveList stands for drives_[i]; FindInstalls relies on the two keeping the same
    // order.
    for (const TSearchDrive& d : drives_) {
        auto* item =
            new QListWidgetItem(QString::fromStdString(d.Name + " (" + d.MountPoint + ")"), DriveList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(d.Checked ? Qt::Checked : Qt::Unchecked);
        item->setToolTip(QString::fromStdString(d.MountPoint));
    }
    PathBar = new QStatusBar(this);
    layout->addWidget(PathBar);
    auto* buttons = new QHBoxLayout;
    OKBtn = new QPushButton("OK", this);
    auto* cancel = new QPushButton("Cancel", this);
    auto* help = new QPushButton("Help", this);
    buttons->addWidget(OKBtn);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    layout->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    connect(help, &QPushButton::clicked, this, [] { vcl::Application.HelpContext(10); });
    for (QListWidget* list : {AppList, DriveList})
        connect(list, &QListWidget::itemDoubleClicked, this, [](QListWidgetItem* item) {
            item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        });
}

// Takes ownership of the tool. Row and candidate are appended together, so a row index of AppList
// is also the index into candidates_.
void TSearchApps::AddCandidate(std::unique_ptr<TMenuConfig> Tool) {
    auto* item = new QListWidgetItem(QString::fromStdString(Tool->Title), AppList);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
    candidates_.push_back(std::move(Tool));
}

// The enabled flag tells found from missing only while FindInstalls is walking, since all rows are
// enabled again at its end. An index outside the list gives false.
bool TSearchApps::Found(int Index) const {
    QListWidgetItem* item = AppList->item(Index);
    return item && (item->flags() & Qt::ItemIsEnabled);
}

// DoCancel is false exactly while the search runs, which is how CancelBtnClick tells a running
// search from an idle dialog. The button is disabled because the walk pumps messages, and a second
// click would start another search inside the first.
void TSearchApps::OKBtnClick() {
    DoCancel = false;
    OKBtn->setEnabled(false);
    FindInstalls();
    DoCancel = true;
    accept();
}

void TSearchApps::CancelBtnClick() {
    if (!DoCancel) {
        DoCancel = true; // the walk stops; the dialog closes with OK and what was found
        return;
    }
    reject();
}

// All rows are disabled at the start. A program row is enabled when its file is found, a drive row
// when the loop has passed it.
void TSearchApps::FindInstalls() {
    for (int i = 0; i < DriveList->count(); ++i)
        DriveList->item(i)->setFlags(DriveList->item(i)->flags() & ~Qt::ItemIsEnabled);
    left_ = 0;
    for (int i = 0; i < AppList->count(); ++i) {
        QListWidgetItem* item = AppList->item(i);
        item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
        // Unchecked programs are not counted, so they cannot keep the walk going.
        if (item->checkState() == Qt::Checked) ++left_;
    }
    auto deviceOf = [](const std::string& path) -> uint64_t {
        struct stat st {};
        // lstat reports on a link itself, not its target; a path that cannot be read gives 0.
        return ::lstat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_dev) : 0;
    };
    // Installed programs usually lie in /opt: searched first when it is on one of the drives.
    const std::string programs = "/opt";
    std::error_code ec;
    if (fs::is_directory(programs, ec)) {
        for (const TSearchDrive& d : drives_)
            if (deviceOf(d.MountPoint) == deviceOf(programs) && left_ > 0) {
                SearchFolder(programs, deviceOf(programs));
                // One walk of the folder is enough, even if several mount points share its device.
                break;
            }
    }
    for (int i = 0; i < DriveList->count() && left_ > 0 && !DoCancel; ++i) {
        // The device is passed along so that the walk skips other file systems mounted below this
        // point; those have drive rows of their own if they are offered.
        if (DriveList->item(i)->checkState() == Qt::Checked)
            SearchFolder(drives_[static_cast<size_t>(i)].MountPoint,
                         deviceOf(drives_[static_cast<size_t>(i)].MountPoint));
        DriveList->item(i)->setFlags(DriveList->item(i)->flags() | Qt::ItemIsEnabled);
    }
    // Every line enabled again; Prog of a found one names the file.
    for (int i = 0; i < AppList->count(); ++i)
        AppList->item(i)->setFlags(AppList->item(i)->flags() | Qt::ItemIsEnabled);
    for (int i = 0; i < DriveList->count(); ++i)
        DriveList->item(i)->setFlags(DriveList->item(i)->flags() | Qt::ItemIsEnabled);
}

// Walks depth first and returns true once nothing is left to find, which makes each calling level
// return as well. False means that the folder is exhausted, could not be opened or the search was
// cancelled.
bool TSearchApps::SearchFolder(const std::string& Folder, uint64_t Device) {
    if (DoCancel || Folder.empty()) return false;
    std::error_code ec;
    const QFontMetrics metrics(PathBar->font());
    // Links are never followed and the walk stays on the drive's own file system.
    for (fs::directory_iterator it(Folder, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end && !DoCancel; it.increment(ec)) {
        const fs::path entry = it->path();
        // These checks share ec with the loop, but increment sets it anew, so an entry that cannot
        // be examined does not end the folder.
        const bool link = it->is_symlink(ec);
        if (!link && it->is_directory(ec)) {
            struct stat st {};
            if (::lstat(entry.c_str(), &st) == 0 && static_cast<uint64_t>(st.st_dev) == Device &&
                SearchFolder(entry.string(), Device))
                return true;
        } else if (!link && it->is_regular_file(ec)) {
            PathBar->showMessage(
                QString::fromStdString(ShortenFolderText(Folder, PathBar->width(), [&](const std::string& t) {
                    return metrics.horizontalAdvance(QString::fromStdString(t));
                })));
            // Names are compared whole and without regard to case.
            const std::string name = vcl::UpperCase(entry.filename().string());
            for (int i = 0; i < AppList->count(); ++i) {
                QListWidgetItem* item = AppList->item(i);
                TMenuConfig& tool = *candidates_[static_cast<size_t>(i)];
                // An enabled row already has its file, so the first match is kept. There is no
                // break after a match, because several tools may name the same program.
                if (item->checkState() != Qt::Checked || (item->flags() & Qt::ItemIsEnabled) ||
                    vcl::UpperCase(tool.Prog) != name)
                    continue;
                // Replaces the bare program name with the full path, which is the result the
                // caller reads.
                tool.Prog = entry.string();
                item->setFlags(item->flags() | Qt::ItemIsEnabled);
                --left_;
            }
            if (left_ <= 0) return true;
        }
        if (OnEntry) OnEntry(entry.string());
        // Lets a click on Cancel arrive; without it DoCancel could not change during the walk and
        // the window would freeze.
        vcl::ProcessMessages();
    }
    return false;
}
