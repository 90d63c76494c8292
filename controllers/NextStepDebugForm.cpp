/*
 * Builds a driver's log window from Qt widgets and wraps it in a handle that the driver owns. A
 * log line passes from the handle's AddLine to the window's left memo, which is emptied once it
 * grows past its limit. The capture button copies that memo to the right one, where the text
 * outlives the emptying. A click on the save button goes the other way, out through the handle's
 * OnSave. The handle keeps guarded pointers, so a window that Qt has already destroyed is neither
 * written to nor deleted again.
 */
#include "controllers/NextStepDebugForm.h"

#include "controllers/BasicController.h"
#include "core/FormPosSize.h"
#include "platform/ui/ChildWindows.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

constexpr int kMaxLogLines = 300;

// The labels are made without a parent. Qt gives them one when the finished row joins a layout
// that belongs to a widget, and that widget then deletes them.
QLabel* AddCounter(QHBoxLayout* row, const char* caption) {
    row->addWidget(new QLabel(caption));
    auto* value = new QLabel("0");
    row->addWidget(value);
    row->addSpacing(12);
    return value;
}

// The driver's handle on its window: freeing it closes the window and its frame.
class TDebugWindowHandle : public IDebugLogWindow {
public:
    TDebugWindowHandle() : FWindow(new TNextStepdebug(MainWindowWithMdi())) {
        // OnSave is looked up at each click, so it may be set or changed after the window exists.
        // An unset one makes the click do nothing.
        QObject::connect(FWindow->SaveButton, &QPushButton::clicked, [this] {
            if (OnSave) OnSave(this);
        });
        FFrame = FWindow->Frame();
    }
    // Deleting the frame deletes the window inside it, so only one of the two may be deleted here.
    // Both pointers are null when Qt has already destroyed the widgets.
    ~TDebugWindowHandle() override {
        if (FFrame)
            delete FFrame.data();
        else if (FWindow)
            delete FWindow.data();
    }
    void AddLine(const std::string& Line) override {
        if (FWindow) FWindow->AddLine(QString::fromStdString(Line));
    }

private:
    QPointer<TNextStepdebug> FWindow;
    QPointer<QWidget> FFrame;
};

} // namespace

std::unique_ptr<IDebugLogWindow> NewNextStepDebugWindow() {
    // Widgets need a QApplication. Without one the answer is null, and callers must test for it.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return nullptr;
    return std::make_unique<TDebugWindowHandle>();
}

TNextStepdebug::TNextStepdebug(QWidget* owner) {
    setObjectName("NextStepdebug");
    auto* layout = new QVBoxLayout(this);
    auto* top = new QWidget;
    auto* topLayout = new QVBoxLayout(top);
    auto* counters = new QHBoxLayout;
    BufferFree = AddCounter(counters, "Buffer Free Size:");
    Label3 = AddCounter(counters, "Buffer Low Events:");
    BufferFullLabel = AddCounter(counters, "Buffer Full Events:");
    counters->addStretch();
    topLayout->addLayout(counters);
    auto* buttons = new QHBoxLayout;
    NoteLabel = new QLabel(QString("Save Debug Strings to %1")
                               .arg(QString::fromStdString(TBasicController::DebugStringsFile())));
    buttons->addWidget(NoteLabel);
    buttons->addStretch();
    CaptureButton = new QPushButton("Capture -->");
    SaveButton = new QPushButton("Save Debug Strings");
    buttons->addWidget(CaptureButton);
    buttons->addWidget(SaveButton);
    topLayout->addLayout(buttons);
    layout->addWidget(top);

    auto* splitter = new QSplitter(Qt::Horizontal);
    Memo = new QPlainTextEdit;
    Memo->setReadOnly(true);
    Memo1 = new QPlainTextEdit;
    Memo1->setReadOnly(true);
    splitter->addWidget(Memo);
    splitter->addWidget(Memo1);
    layout->addWidget(splitter, 1);
    resize(640, 420);

    connect(CaptureButton, &QPushButton::clicked, this, [this] { Button1Click(); });
    FBufferFullCount = 0;
    FormPosSize = new TFormPosSize(this);
    // The frame is known only after placing, so the caption and both show calls have to follow
    // this line.
    FFrame = PlaceChildWindow(this, owner);
    SetChildWindowCaption(this, FFrame, "Raza Redu DEBUG");
    FFrame->show();
    show();
}

TNextStepdebug::~TNextStepdebug() = default;

void TNextStepdebug::AddLine(const QString& Line) {
    // A line with breaks in it adds several blocks, and each of them counts towards the limit.
    Memo->appendPlainText(Line);
    MemoChange();
}

void TNextStepdebug::SetEventCount(int32_t events) {
    // This count is set as a whole by the caller, whereas the buffer-full count is kept here and
    // goes up by one per call.
    FEventCount = events;
    Label3->setText(QString::number(events));
}

void TNextStepdebug::BufferFullEvent() {
    ++FBufferFullCount;
    BufferFullLabel->setText(QString::number(FBufferFullCount));
}

void TNextStepdebug::MemoChange() {
    // The check runs after the append, so the line that makes 301 is cleared together with the 300
    // before it.
    if (Memo->document()->blockCount() > kMaxLogLines) Memo->clear();
}

void TNextStepdebug::Button1Click() {
    // Each capture replaces the one before.
    Memo1->setPlainText(Memo->toPlainText());
}
