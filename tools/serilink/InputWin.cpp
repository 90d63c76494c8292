/*
 * An editor window for text sent and received over RS232. Text arrives from a file, from typing or
 * as received chunks, which FReceived gathers into lines while a timer flushes an unfinished one.
 * The sender pulls lines through GetNextSendLine, with FSendPosition marking the progress; loading
 * and clearing put it back to 0. The window does no serial work itself: its send and receive
 * commands only call the owner's callbacks.
 */
#include "tools/serilink/InputWin.h"

#include "platform/app/Dialogs.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/Colors.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

#include <filesystem>
#include <string_view>

namespace serilink {

TInputWin::TInputWin(const std::string& Caption, int32_t WinId, QWidget* parent)
    : QWidget(parent), FWinId(WinId), FTimer(this) {
    // Closing the window also deletes it, so it must be created with new, and pointers to it are
    // dead after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("InputWin");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FEditor = new vclui::TRichEdit(this);
    FEditor->setObjectName("Editor");
    FEditor->setToolTip("Hit CTRL-Enter to send");
    FEditor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Lets eventFilter see Ctrl+Enter before the editor handles the key.
    FEditor->installEventFilter(this);
    layout->addWidget(FEditor, 1);
    FStatus = new QLabel(this);
    FStatus->setObjectName("StatusBar");
    FStatus->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(FStatus);

    FPopup = new QMenu(this);
    const auto item = [this](const char* caption, void (TInputWin::*handler)()) {
        FPopup->addAction(caption, this, [this, handler] { (this->*handler)(); });
    };
    item("&Open...", &TInputWin::Reopenafile1Click);
    item("&Save", &TInputWin::SaveFile1Click);
    item("Clear editor", &TInputWin::Cleareditor1Click);
    item("&Copy", &TInputWin::Copy1Click);
    item("&Paste", &TInputWin::Paste1Click);
    item("&Send ---> RS232  ", &TInputWin::SendtoRS2321Click);
    item("&Receive <--- RS232", &TInputWin::ReceiveRS2321Click);
    FEditor->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FEditor, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        PopUpPopup();
        FPopup->popup(FEditor->mapToGlobal(at));
    });
    connect(FEditor, &QPlainTextEdit::cursorPositionChanged, this, [this] { EditorSelectionChange(); });

    // Off until a partial line is waiting; AddReceivedText switches it on.
    FTimer.SetEnabled(false);
    FTimer.SetInterval(3000);
    FTimer.OnTimer = [this](void*) { TimerTimer(); };

    SetCaption(Caption);
    resize(480, 360);
    SetEditorColours(TEditorColours::Idle);
    EditorSelectionChange();
}

TInputWin::~TInputWin() = default;

// Adds up the byte lengths of the lines, without the line breaks between them: "G0" and "X1" give
// 4.
int32_t TInputWin::NumberOfChars() const {
    int32_t n = 0;
    for (const std::string& line : FEditor->Lines())
        n += static_cast<int32_t>(line.size());
    return n;
}

std::string TInputWin::Caption() const {
    return windowTitle().toStdString();
}

// The caption doubles as the file name: the menu's Save writes to whatever stands here, so a
// changed caption changes the save target.
void TInputWin::SetCaption(const std::string& Name) {
    setWindowTitle(QString::fromStdString(Name));
    setToolTip(QString::fromStdString(Name));
}

// A name that is not a regular file returns false without a message and leaves the window as it
// was. If the read itself fails, the editor has already been cleared, so the send position is set
// to 0 as well.
bool TInputWin::LoadEditorFile(const std::string& Name) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(Name, error)) return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FEditor->clear();
    vcl::TStringList lines;
    const bool ok = lines.LoadFromFile(Name);
    QApplication::restoreOverrideCursor();
    if (!ok) {
        vcl::ShowMessage("File open error !");
        FSendPosition = 0;
        return false;
    }
    // A Unicode line separator (U+2028) shows as a line break and is sent as one: it ends its line
    // here too, so that the lines saved are the lines shown and sent.
    static constexpr std::string_view kLineSeparator = "\xE2\x80\xA8";
    std::vector<std::string> text;
    for (int32_t i = 0; i < lines.Count(); ++i) {
        std::string_view line = lines[i];
        // Each pass cuts off the part before a separator, and the rest is added after the loop:
        // "G0", U+2028, "G1" becomes two lines. A separator at the very end leaves an empty last
        // line.
        for (size_t at; (at = line.find(kLineSeparator)) != std::string_view::npos;) {
            text.emplace_back(line.substr(0, at));
            line.remove_prefix(at + kLineSeparator.size());
        }
        text.emplace_back(line);
    }
    // Byte-order marks left at the start of the text (a file that carries more than one, as a UTF-16
    // file written by an editor that added its own may) show nothing, and neither the editor nor a
    // read back after a save would keep them all: the text starts after them, as it is shown.
    static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    // front() on an empty vector is undefined, hence the check for a file without lines. Marks in
    // later lines are left alone.
    if (!text.empty())
        while (text.front().starts_with(kByteOrderMark))
            text.front().erase(0, kByteOrderMark.size());
    FEditor->SetLines(text);
    FEditor->SetSelStart(0);
    SetCaption(Name);
    FEditor->SetModified(false);
    FSendPosition = 0;
    return true;
}

void TInputWin::SaveEditorFile(const std::string& Name) {
    std::string name = Name;
    // An empty name, or one with "UNKNOWN" in capitals anywhere in its path, counts as not yet
    // named and brings up the dialog. Cancelling it changes nothing.
    if (name.empty() || name.find("UNKNOWN") != std::string::npos) {
        vcl::TSaveDialog dialog;
        dialog.Filter = kEditorFilter;
        dialog.DefaultExt = "fnc";
        dialog.Options.Include(vcl::ofOverwritePrompt);
        if (!dialog.Execute()) return;
        name = dialog.FileName;
    }
    vcl::TStringList lines;
    for (const std::string& line : FEditor->Lines())
        lines.Add(line);
    // On failure the caption and the modified flag stay, so the text still counts as unsaved.
    if (!lines.SaveToFile(name)) {
        vcl::ShowMessage("Cannot save file: " + name);
        return;
    }
    SetCaption(name);
    FEditor->SetModified(false);
}

// Moves the caret to the top along with the send position, so the next send starts at the first
// line.
void TInputWin::ResetSendPosition() {
    FEditor->SetSelStart(0);
    FSendPosition = 0;
}

bool TInputWin::GetNextSendLine(std::string& Line) {
    // The text is fetched afresh for each line, so edits made during a send are taken into
    // account.
    return NextSendLine(FEditor->Text(), FSendPosition, Line);
}

void TInputWin::AddLine(const std::string& Line) {
    FEditor->appendPlainText(QString::fromStdString(Line));
}

void TInputWin::AddReceivedText(std::string_view Text) {
    for (const std::string& line : FReceived.Add(Text))
        AddLine(line);
    // Every chunk restarts the wait: a partial line is flushed after 3000 ms of silence, so slow
    // lines are not cut in two.
    FTimer.SetEnabled(false);
    // With nothing pending the timer stays off; otherwise the flush would add an empty line after
    // every complete one.
    FTimer.SetEnabled(!FReceived.Pending().empty());
}

void TInputWin::TimerTimer() {
    // Stopped first so that it fires once per wait, not every 3000 ms.
    FTimer.SetEnabled(false);
    AddLine(FReceived.Flush());
}

void TInputWin::SetEditorColours(TEditorColours Mode) {
    vclui::TColor back = vclui::clWindow, text = vclui::clWindowText;
    if (Mode == TEditorColours::Sending) {
        back = vclui::clTeal;
        text = vclui::clWhite;
    } else if (Mode == TEditorColours::Receiving) {
        back = vclui::clPurple;
        text = vclui::clWhite;
    }
    FEditor->SetColor(static_cast<int32_t>(back));
    // Read after SetColor, so that writing the palette back does not undo a background set there.
    QPalette p = FEditor->palette();
    p.setColor(QPalette::Text, vclui::ColorToQColor(text));
    FEditor->setPalette(p);
}

void TInputWin::SetFontSize(int32_t Points) {
    QFont font = FEditor->font();
    // Qt accepts only point sizes above zero, so 0 or a negative value becomes 1.
    font.setPointSize(std::max(1, Points));
    FEditor->setFont(font);
}

void TInputWin::EditorSelectionChange() {
    // The caret counts from 0 and the display from 1: column 4 is shown as 5.
    FStatus->setText(QString("Line: %1 / %2, Column: %3")
                         .arg(FEditor->CaretLine() + 1)
                         .arg(FEditor->LineCount())
                         .arg(FEditor->CaretColumn() + 1));
}

void TInputWin::PopUpPopup() {
    raise();
    // A top-level window has no parent to raise.
    if (parentWidget()) parentWidget()->raise();
}

void TInputWin::Reopenafile1Click() {
    if (OnReOpen) OnReOpen(this);
}

void TInputWin::SaveFile1Click() {
    // Saves under the caption, so an unnamed window gets the file dialog from SaveEditorFile.
    SaveEditorFile(Caption());
}

void TInputWin::Cleareditor1Click() {
    // The caption stays, so a later Save still goes to the same file.
    FEditor->clear();
    FSendPosition = 0;
}

void TInputWin::Copy1Click() {
    FEditor->copy();
}

void TInputWin::Paste1Click() {
    FEditor->paste();
}

void TInputWin::SendtoRS2321Click() {
    if (OnSendClick) OnSendClick(this);
}

void TInputWin::ReceiveRS2321Click() {
    if (OnReceiveClick) OnReceiveClick(this);
}

bool TInputWin::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == FEditor && Event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(Event);
        // Return and the keypad's Enter both count, and further modifiers beside Ctrl do not
        // matter. Returning true swallows the key, so no line break gets into the text being sent.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & Qt::ControlModifier)) {
            SendtoRS2321Click();
            return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

void TInputWin::closeEvent(QCloseEvent* Event) {
    // The deletion that follows a close waits for the event loop, so a running timer could still
    // fire on the closed window.
    FTimer.SetEnabled(false);
    QWidget::closeEvent(Event);
}

} // namespace serilink
