/*
 * Shows a fixed-size window that installs a user directory: it has PrepareUserDirectory copy and
 * adapt the files, then saves shortcuts to the program. The settings are read once, during
 * construction, and decide whether the destination and shortcut name come from them or from the
 * user. The install button and the automatic start meet in InstallVrButtClick, which passes the
 * folder to Button1Click, which tidies it for InstallUserDirectory. That last step reports a
 * failed preparation or shortcut in a message box and answers false.
 */
#include "tools/netroster/Main.h"

#include "core/DirBrowse.h"
#include "core/WinShortcut.h"
#include "platform/app/Application.h"
#include "platform/app/Dialogs.h"
#include "platform/app/ErrorBox.h"
#include "platform/ui/ShowModal.h"
#include "platform/win/WinPaths.h"
#include "tools/netroster/GetShortName.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace netroster {

namespace {

// The shell's number of the user's desktop folder.
constexpr int32_t kDesktopFolder = 16;
// Stands in when the user clears the name in the dialog; a missing settings entry has its own
// fallback in ReadRosterSettings, "Cutvane user".
constexpr const char* kEmptyShortcutName = "Cutvane5 User";

QPixmap Banner() {
    QPixmap picture(420, 150);
    QPainter p(&picture);
    QLinearGradient sky(0, 0, 0, 150);
    sky.setColorAt(0, QColor(16, 40, 110));
    sky.setColorAt(1, QColor(70, 140, 210));
    p.fillRect(picture.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255, 60), 2));
    // Starting 150 pixels left of the picture fills its upper left corner too: each line climbs
    // 150 to the right, so x = -150 runs from (-150, 150) to (0, 0).
    for (int x = -150; x < 420; x += 30)
        p.drawLine(x, 150, x + 150, 0);
    QFont big("Liberation Sans");
    big.setPixelSize(44);
    big.setBold(true);
    p.setFont(big);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 20, 420, 70), Qt::AlignCenter, "Cutvane V5");
    QFont small("Liberation Sans");
    small.setPixelSize(18);
    small.setItalic(true);
    p.setFont(small);
    p.drawText(QRect(0, 90, 420, 40), Qt::AlignCenter, "Network user client install");
    return picture;
}

} // namespace

TMainForm::TMainForm(std::string ProgramFolder, QWidget* parent)
    : QMainWindow(parent), FProgramFolder(ReduceDoubledBackslashes(std::move(ProgramFolder))) {
    setWindowTitle("Cutvane V5 Network User Installation");
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    auto* picture = new QLabel(central);
    picture->setPixmap(Banner());
    column->addWidget(picture);
    auto* row = new QHBoxLayout;
    InstallVrButt = new QPushButton("Install Cutvane User directory", central);
    InstallVrButt->setStatusTip("Copy the settings into a user directory and make its shortcuts");
    Quit = new QPushButton("Quit", central);
    Quit->setStatusTip("Leave without installing");
    row->addWidget(InstallVrButt, 1);
    row->addWidget(Quit);
    column->addLayout(row);
    setCentralWidget(central);
    StatusLine = new QLabel(this);
    statusBar()->addWidget(StatusLine, 1);
    connect(InstallVrButt, &QPushButton::clicked, this, [this] { InstallVrButtClick(); });
    connect(Quit, &QPushButton::clicked, this, [this] { QuitClick(); });

    QMenu* file = menuBar()->addMenu("&File");
    file->addAction("E&xit", this, [this] { FileExit(); });
    QMenu* help = menuBar()->addMenu("&Help");
    help->addAction("&Contents", this, [this] { HelpContents(); });
    help->addAction("&Search for Help On...", this, [this] { HelpSearch(); });
    help->addAction("&How to Use Help", this, [this] { HelpHowToUse(); });
    help->addSeparator();
    help->addAction("&About...");

    // Needs FProgramFolder, set in the initializer list, and must run before the window is shown,
    // because FormShow goes by the settings read here.
    FormCreate();
    setFixedSize(sizeHint());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TMainForm::FormCreate() {
    FSettings = ReadRosterSettings(FProgramFolder);
    // Defaults count only together with a destination; "Use Defaults" with an empty one falls back
    // to asking the user, and FDestination then holds the program folder.
    FUseDefaults = FSettings.UseDefaults && !FSettings.DefaultDestination.empty();
    FDestination = FUseDefaults ? FSettings.DefaultDestination : FProgramFolder;
    FDestination = ReduceDoubledBackslashes(FDestination);
}

void TMainForm::showEvent(QShowEvent* Event) {
    QMainWindow::showEvent(Event);
    // Show events come again when the window is hidden and shown; the flag lets FormShow, and with
    // it an automatic installation, run once.
    if (FShown) return;
    FShown = true;
    // Once the window is up, so that an automatic installation shows over it.
    QTimer::singleShot(0, this, [this] { vcl::Guarded([this] { FormShow(); }); });
}

bool TMainForm::event(QEvent* Event) {
    if (Event->type() == QEvent::StatusTip) {
        ShowHint(static_cast<QStatusTipEvent*>(Event)->tip().toStdString());
        // QMainWindow would show the tip as a temporary message that covers StatusLine, so the
        // event ends here. Qt sends an empty tip when the pointer leaves a control, which clears
        // the line.
        return true;
    }
    return QMainWindow::event(Event);
}

void TMainForm::FormShow() {
    if (FSettings.AutoMillSetup) InstallVrButtClick();
}

void TMainForm::InstallVrButtClick() {
    // With defaults nothing is asked. Without them even an automatic start opens the browser, and
    // cancelling it installs nothing.
    if (FUseDefaults) {
        Button1Click(FDestination);
        return;
    }
    std::string folder = "c:\\";
    if (ShowBrowser(this, "", "Select installation directory", false, folder)) Button1Click(folder);
}

void TMainForm::Button1Click(const std::string& Folder) {
    std::string d = Folder;
    // One trailing separator goes, since InFolder adds its own. "/" becomes an empty string, which
    // skips the resolving below and stands for the root: InFolder then gives "/CNC Files".
    if (!d.empty() && (d.back() == '\\' || d.back() == '/')) d.pop_back();
    // Folders written as Windows text (the default destination) are found as real folders.
    if (!d.empty()) d = win::ResolvePath(d);
    InstallUserDirectory(d);
    if (FSettings.AutoMillSetup && !FSettings.Auto3DSetup) close();
}

bool TMainForm::InstallUserDirectory(const std::string& D) {
    std::string error;
    if (!PrepareUserDirectory(FProgramFolder, D, error)) {
        vcl::MessageDlg(error, vcl::mtError, {vcl::mbOK});
        return false;
    }
    std::string name = FSettings.ShortcutName;
    if (!FUseDefaults) {
        TGetShortName dialog(this);
        dialog.Edit1->setText(QString::fromStdString(name));
        // The files are already in place when the name is asked, so Cancel leaves a prepared
        // directory without shortcuts.
        if (vclui::ShowModal(dialog) != QDialog::Accepted) return false;
        name = dialog.Edit1->text().toStdString();
        if (name.empty()) name = kEmptyShortcutName;
    }
    try {
        TWinShortcut link;
        link.SetShortcutFileName(name);
        link.Target = InFolder(FProgramFolder, "Cutvane5.exe");
        link.Description = "Cutvane 5 User";
        link.WorkingDirectory = InFolder(D, "");
        link.SetSpecialFolder(kDesktopFolder);
        link.SaveShortcut();
        // The same link is saved twice, first on the desktop and then, with only its location
        // changed, in the user directory.
        link.SetShortcutPath(D.empty() ? std::string("/") : D);
        link.SaveShortcut();
    } catch (const EOleSysError& e) {
        vcl::ShowException(e);
        return false;
    }
    vcl::ShowMessage("Cutvane 5 User installation to " + D + " complete");
    return true;
}

void TMainForm::QuitClick() {
    close();
}

void TMainForm::FileExit() {
    close();
}

void TMainForm::HelpContents() {
    vcl::Application.HelpPage(kHelpFile, "contents");
}

void TMainForm::HelpSearch() {
    vcl::Application.HelpPage(kHelpFile, "search");
}

void TMainForm::HelpHowToUse() {
    vcl::Application.HelpPage(kHelpFile, "howtouse");
}

void TMainForm::ShowHint(const std::string& Hint) {
    StatusLine->setText(QString::fromStdString(Hint));
}

} // namespace netroster
