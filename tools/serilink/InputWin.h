// TInputWin: one editor window of the communicator: an NC program loaded, typed or received, with
// its send position for line-by-line sending, the assembly of received bytes into lines, the
// colours of sending and receiving, a status line, a popup menu, and its saved position.
#pragma once

#include "platform/app/Timer.h"
#include "platform/ui/RichEdit.h"
#include "tools/serilink/LineText.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QLabel;
class QMenu;

namespace serilink {

enum class TEditorColours { Idle, Sending, Receiving };

class TInputWin : public QWidget {
public:
    // Caption is the file name (or "UNKNOWNn", "RS232 Receive").
    TInputWin(const std::string& Caption, int32_t WinId, QWidget* parent = nullptr);
    ~TInputWin() override;

    int32_t WinId() const { return FWinId; }
    // The sum of the lengths of the editor's lines.
    int32_t NumberOfChars() const;
    std::string Caption() const;
    vclui::TRichEdit* Editor() const { return FEditor; }

    std::function<void(void* Sender)> OnSendClick;
    std::function<void(void* Sender)> OnReceiveClick;
    std::function<void(void* Sender)> OnReOpen;

    // Loads the file's lines (nothing when it does not exist); "File open error !" on failure.
    bool LoadEditorFile(const std::string& Name);
    // Writes the lines; a name that is empty or holds "UNKNOWN" is asked for first.
    void SaveEditorFile(const std::string& Name);
    void ResetSendPosition();
    // The next line to send; false for the final piece (see NextSendLine).
    bool GetNextSendLine(std::string& Line);
    // Received bytes: completed lines go into the editor; a partial line waits until 3000 ms pass
    // without another chunk.
    void AddReceivedText(std::string_view Text);
    void SetEditorColours(TEditorColours Mode);
    void SetFontSize(int32_t Points);
    // The flush timer, for tests.
    bool FlushPending() const { return FTimer.Enabled(); }
    QMenu* PopupMenu() const { return FPopup; }

    // Handlers (the window's own names).
    void EditorSelectionChange();
    void PopUpPopup();
    void Reopenafile1Click();
    void SaveFile1Click();
    void Cleareditor1Click();
    void Copy1Click();
    void Paste1Click();
    void SendtoRS2321Click();
    void ReceiveRS2321Click();
    void TimerTimer();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;

private:
    void AddLine(const std::string& Line);
    void SetCaption(const std::string& Name);

    int32_t FWinId;
    vclui::TRichEdit* FEditor;
    QLabel* FStatus;
    QMenu* FPopup;
    vcl::TTimer FTimer;
    TReceivedLines FReceived;
    int32_t FSendPosition = 0;
};

// The editor windows' file filter (the save dialog's default extension "fnc").
inline constexpr const char* kEditorFilter =
    "Mill Files (*.fnc)|*.fnc|Lathe Files (*.fnl)|*.fnl|All Files (*.*)|*.*";

} // namespace serilink
