/*
 * Builds the debug window and puts it behind a handle that the driver owns. Lines from the driver
 * pass through the handle to the form, which makes control characters readable and appends them to
 * a memo; typed commands go the other way, from the form's OnSendEvent to the handle's. The
 * handle's guarded pointers allow for a window that goes first: lines added after that are
 * dropped.
 */
#include "controllers/NexorDebug.h"

#include "controllers/NextStepDebugForm.h"

#include "controllers/LowLevelNewDebug.h"
#include "controllers/QueuedController.h"
#include "core/FormPosSize.h"
#include "platform/ui/ChildWindows.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// The driver's handle on its window: freeing it closes the window and its frame.
class TNexorDebugHandle : public INexorDebugWindow {
public:
    explicit TNexorDebugHandle(TNexorDebugForm* Window) : FWindow(Window), FFrame(Window->Frame()) {
        // The handle passes itself as sender in place of the form and looks up its own OnSendEvent
        // at each call, so the driver may set it after construction.
        FWindow->OnSendEvent = [this](void*, const std::string& Text) {
            if (OnSendEvent) OnSendEvent(this, Text);
        };
    }
    ~TNexorDebugHandle() override {
        // Without an MDI frame FFrame is the form itself, so one delete covers both cases; the
        // second branch serves a form whose frame is already gone.
        if (FFrame)
            delete FFrame.data();
        else if (FWindow)
            delete FWindow.data();
    }
    void AddSent(const std::string& Line) override {
        // Latin-1 turns each byte into the character of the same number, so frame bytes reach
        // Printable unaltered; UTF-8 decoding would not keep bytes from 0x80 up.
        if (FWindow) FWindow->AddSent(QString::fromLatin1(Line.data(), static_cast<int>(Line.size())));
    }
    void AddReceived(const std::string& Line) override {
        if (FWindow) FWindow->AddReceived(QString::fromLatin1(Line.data(), static_cast<int>(Line.size())));
    }

private:
    QPointer<TNexorDebugForm> FWindow;
    QPointer<QWidget> FFrame;
};

// Control characters of the Mint frames shown as <n> so that the memos stay readable.
QString Printable(const QString& Line) {
    QString out;
    for (QChar c : Line) {
        // A carriage return shows as <13> and byte 0xE9 as <233>. A line feed becomes <10>, so one
        // call appends one block, the unit CheckLength counts.
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0x100))
            out += QString("<%1>").arg(c.unicode());
        else
            out += c;
    }
    return out;
}

} // namespace

std::unique_ptr<INexorDebugWindow> NewNexorDebugWindow(const std::string& Caption) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return nullptr;
    TNexorDebugForm* form = Caption == "LowLevelNewDebugForm"
                                ? new TLowLevelNewDebugForm(MainWindowWithMdi())
                                : new TNexorDebugForm(QString::fromStdString(Caption));
    return std::make_unique<TNexorDebugHandle>(form);
}

TNexorDebugForm::TNexorDebugForm(const QString& Caption, QWidget* owner) {
    setObjectName(Caption);
    auto* layout = new QVBoxLayout(this);
    auto* splitter = new QSplitter(Qt::Horizontal);
    auto memo = [&](const char* name) {
        auto* m = new QPlainTextEdit;
        m->setObjectName(name);
        m->setReadOnly(true);
        splitter->addWidget(m);
        return m;
    };
    SentMemo = memo("SentMemo");
    ReceiveMemo = memo("ReceiveMemo");
    Capture = memo("Capture");
    layout->addWidget(splitter, 1);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("Nexor command line:"));
    CommandLine = new QLineEdit;
    CommandLine->setObjectName("CommandLine");
    row->addWidget(CommandLine, 1);
    SendButton = new QPushButton("Send  ->");
    CaptureButton = new QPushButton("Capture Receive");
    row->addWidget(SendButton);
    row->addWidget(CaptureButton);
    layout->addLayout(row);
    connect(CommandLine, &QLineEdit::returnPressed, this, [this] { SendClick(); });
    connect(SendButton, &QPushButton::clicked, this, [this] { SendClick(); });
    connect(CaptureButton, &QPushButton::clicked, this, [this] { CaptureClick(); });
    connect(Capture, &QPlainTextEdit::textChanged, this, [this] { CheckLength(ReceiveMemo); });
    resize(640, 320);
    FFrame = PlaceChildWindow(this, owner);
    SetChildWindowCaption(this, FFrame, Caption);
    FormPosSize1 = new TFormPosSize(this);
    show();
}

void TNexorDebugForm::AddSent(const QString& Line) {
    SentMemo->appendPlainText(Printable(Line));
    CheckLength(SentMemo);
}

void TNexorDebugForm::AddReceived(const QString& Line) {
    ReceiveMemo->appendPlainText(Printable(Line));
    CheckLength(ReceiveMemo);
}

void TNexorDebugForm::SendClick() {
    if (OnSendEvent) OnSendEvent(this, CommandLine->text().toStdString());
}

void TNexorDebugForm::CaptureClick() {
    // Replaces the earlier capture with a copy, which stays when ReceiveMemo is cleared.
    Capture->setPlainText(ReceiveMemo->toPlainText());
}

void TNexorDebugForm::CheckLength(QPlainTextEdit* Memo) {
    // The whole memo goes, not just its oldest lines: with 800 lines present, the next one makes
    // 801 blocks and is wiped with the rest.
    if (Memo->blockCount() > MaxLines) Memo->clear();
}
