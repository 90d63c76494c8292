// TNextStepdebug ("Raza Redu DEBUG"): a driver's debug log window, a child window of the main window.
#pragma once

#include <QWidget>

#include <cstdint>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class TFormPosSize;

class TNextStepdebug : public QWidget {
public:
    // Owner: the widget whose MDI area takes the window (see PlaceChildWindow); null makes a window of
    // its own.
    explicit TNextStepdebug(QWidget* owner = nullptr);
    ~TNextStepdebug() override;

    QLabel* BufferFree = nullptr;      // "Buffer Free Size:"
    QLabel* Label3 = nullptr;          // "Buffer Low Events:"
    QLabel* BufferFullLabel = nullptr; // "Buffer Full Events:"
    QLabel* NoteLabel = nullptr;       // names the debug file
    QPushButton* CaptureButton = nullptr;
    QPushButton* SaveButton = nullptr;
    QPlainTextEdit* Memo = nullptr;  // the log
    QPlainTextEdit* Memo1 = nullptr; // the captured copy
    TFormPosSize* FormPosSize = nullptr;
    int32_t FEventCount = 0;
    int32_t FBufferFullCount = 0;

    // The frame the window sits in (itself unless it became an MDI child).
    QWidget* Frame() const { return FFrame; }

    void AddLine(const QString& Line);
    void SetEventCount(int32_t events);
    void BufferFullEvent();
    // The log holds at most 300 lines: one more clears it.
    void MemoChange();
    // "Capture -->": the whole log into the second memo.
    void Button1Click();

private:
    QWidget* FFrame = nullptr;
};
