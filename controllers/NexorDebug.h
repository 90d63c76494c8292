// TNexorDebugForm ("NexorDebugForm"): the debug window of the router driver: what was sent, what came
// back, a capture of the replies, and a command line whose text goes to the controller as a command.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <string>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TFormPosSize;

class TNexorDebugForm : public QWidget {
public:
    explicit TNexorDebugForm(const QString& Caption = "NexorDebugForm", QWidget* owner = nullptr);

    // A memo holding more lines than this after a change is cleared.
    static constexpr int MaxLines = 800;

    QPlainTextEdit *SentMemo, *ReceiveMemo, *Capture;
    QLineEdit* CommandLine;
    QPushButton *SendButton, *CaptureButton;
    TFormPosSize* FormPosSize1;
    std::function<void(void* Sender, const std::string& Text)> OnSendEvent;

    void AddSent(const QString& Line);
    void AddReceived(const QString& Line);
    void SendClick();
    void CaptureClick();
    // The widget that frames the window (itself unless it became an MDI child).
    QWidget* Frame() const { return FFrame; }

private:
    void CheckLength(QPlainTextEdit* Memo);
    QWidget* FFrame = nullptr;
};
