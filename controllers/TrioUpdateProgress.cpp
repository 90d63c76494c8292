/*
 * Takes a controller through a fixed run of loader calls and reports each stage through
 * updateProgress, which records it, shows it and lets waiting messages run. startUpdate opens the
 * connection once, repeats the halt, load, check, compile and start sequence while passes remain,
 * and closes the connection whichever way the loop ends. All of it runs on the caller's thread.
 * The window and its labels exist only under a QApplication, so code outside the constructor tests
 * those pointers before using them.
 */
#include "TrioUpdateProgress.h"

#include "controllers/TrioSettings.h"
#include "platform/app/Application.h"
#include "platform/app/Dialogs.h"
#include "platform/app/Waits.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

TfrmTrioUpdateProgress::TfrmTrioUpdateProgress()
    : TrioMCLoader(dev::CreateTrioLoader()), ControllerAddress(TrioControllerAddress()) {
    // Widgets need a QApplication; with none, or only a QCoreApplication, the window, label and
    // bar pointers stay null.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
    FWindow = std::make_unique<QWidget>(nullptr, Qt::Dialog | Qt::FramelessWindowHint);
    FWindow->setFixedSize(245, 190);
    FWindow->setCursor(Qt::WaitCursor);
    auto* layout = new QVBoxLayout(FWindow.get());
    lblUpdatingServerCode = new QLabel("Updating Machine Code");
    QFont bold = lblUpdatingServerCode->font();
    bold.setPixelSize(16);
    bold.setBold(true);
    lblUpdatingServerCode->setFont(bold);
    lblUpdatingServerCode->setAlignment(Qt::AlignCenter);
    ProgressBar1 = new QProgressBar;
    ProgressBar1->setRange(0, 6);
    ProgressBar1->setValue(0);
    lblProgress = new QLabel("Progress...");
    QFont plain = lblProgress->font();
    plain.setPixelSize(16);
    lblProgress->setFont(plain);
    lblProgress->setAlignment(Qt::AlignCenter);
    // Adding a widget to the layout makes FWindow its parent, so the raw label and bar pointers
    // live exactly as long as FWindow.
    layout->addWidget(lblUpdatingServerCode);
    layout->addWidget(ProgressBar1);
    layout->addWidget(lblProgress);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        FWindow->move(screen->geometry().center() - FWindow->rect().center());
}

// Defined here because deleting the QWidget needs its full type, which the header only forward
// declares.
TfrmTrioUpdateProgress::~TfrmTrioUpdateProgress() = default;

void TfrmTrioUpdateProgress::updateProgress(int Step, const std::string& Caption) {
    FPosition = Step;
    FText = Caption;
    // Nothing clears Steps, so a retried pass appends its steps after those of the failed one.
    Steps.emplace_back(Step, Caption);
    if (ProgressBar1 != nullptr) ProgressBar1->setValue(Step);
    if (lblProgress != nullptr) lblProgress->setText(QString::fromStdString(Caption));
    if (OnStep) OnStep(*this);
    vcl::ProcessMessages();
}

// A full failure calls the loader with true, false, true, false, true; the results of the false
// calls are ignored.
bool TfrmTrioUpdateProgress::LoadProject() {
    for (int attempt = 0; attempt < MaxLoadAttempts; ++attempt) {
        if (attempt > 0) TrioMCLoader->LoadProject(false);
        if (TrioMCLoader->LoadProject(true)) return true;
    }
    return false;
}

bool TfrmTrioUpdateProgress::startUpdate(QWidget* Disable) {
    if (FWindow) {
        FWindow->show();
        FWindow->raise();
    }
    // Messages are pumped during the update, so the caller's widget is disabled to keep the user
    // from acting on it meanwhile.
    if (Disable != nullptr) Disable->setEnabled(false);
    TrioMCLoader->SetCommLink("ETHERNET:" + ControllerAddress + ":23");
    updateProgress(0, "Opening connection...");
    TrioMCLoader->SetOpen(true);
    bool done = false;
    int32_t error = 0;
    for (int pass = 1; pass <= MaxPasses && !done; ++pass) {
        vcl::Delay(PassWaitMs);
        updateProgress(1, "Halting programs...");
        TrioMCLoader->HaltPrograms();
        TrioMCLoader->SetProjectFile(TrioCodeFolder() + "/Mill.mpv3prj");
        updateProgress(2, "Loading project...");
        const bool loaded = LoadProject();
        // After a successful load the code is read once, behind AutoRun, not after each separate
        // call.
        error = loaded ? 0 : TrioMCLoader->GetLastError();
        if (loaded) {
            updateProgress(3, "Checking project...");
            TrioMCLoader->CheckProject();
            updateProgress(4, "Compiling project...");
            TrioMCLoader->CompileAll();
            updateProgress(5, "Starting up...");
            TrioMCLoader->AutoRun();
            error = TrioMCLoader->GetLastError();
        }
        updateProgress(6, "Closing connection...");
        done = error == 0;
        if (done) break;
        // Passes 1 and 2 announce a retry; pass 3 only reports the code, and the loop ends.
        if (pass < MaxPasses) {
            vcl::MessageDlg("An error has occurred while updating. The code is " + std::to_string(error) +
                                ". Press OK to retry.",
                            vcl::mtError, {vcl::mbOK});
        } else {
            vcl::MessageDlg("The machine code could not be updated. The code is " + std::to_string(error) +
                                ".",
                            vcl::mtError, {vcl::mbOK});
        }
    }
    TrioMCLoader->SetOpen(false);
    if (FWindow) FWindow->close();
    if (Disable != nullptr) Disable->setEnabled(true);
    if (FWindow) FWindow->hide();
    return done;
}
