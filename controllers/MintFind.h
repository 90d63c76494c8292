// TMintFindForm ("Morvane Machine Finder"): searches the serial ports of the COMn map for a Mint
// controller, tells whether its program runs, and downloads, starts and stops a Mint program on it.
#pragma once

#include <QDialog>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class TCommThread;
namespace vcl {
class TOpenDialog;
class TTimer;
} // namespace vcl

class TMintFindForm : public QDialog {
public:
    explicit TMintFindForm(QWidget* owner = nullptr);
    ~TMintFindForm() override;

    std::unique_ptr<vcl::TTimer> DisplayTimer, TimeOut;
    std::unique_ptr<vcl::TOpenDialog> FileOpen;
    QLabel *Label1, *StatBar;
    QProgressBar* Progbar;
    QPushButton *FindButt, *DownloadButt, *RunMintButt, *Break, *QuitButt;
    QGroupBox* ComPorts;
    std::vector<QRadioButton*> ComPortItems;
    std::unique_ptr<TCommThread> CommThread;

    int32_t progress = 0;
    bool MintPoweredUp = false;
    bool DownLoadFailed = false;
    bool firstpaint = true;
    int32_t MachineComPort = -1;
    bool Automatic = false;

    // Characters per percent of the download bar: 75 at first, then the last download's length / 100.
    static int32_t AvgFileLen;

    void FormCreate();
    void FormDestroy();
    void FindButtClick();
    void DownloadButtClick();
    void RunMintButtClick();
    void BreakClick();
    void Quit();
    void DisplayTimerTimer();
    void TimeOutTimer();
    void CommThreadError(void*) {}
    void EnableButts();
    void DisableButts();
    void Delay(uint32_t millisecs);

    void ReadCommsRegistry();
    void FindMachine();
    void FindAndDownload(const std::string& MintFile);
    void DownloadMint(std::string FileName);
    // The selected port's text ("COM3"), "" when none.
    std::string SelectedPort() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // "Find Machine first !" without a port; else a fresh answer buffer and an ENQ line to the card.
    bool WakeCommandLine();
    bool WaitForString(const std::string& Line, const std::string& WaitText);
    // -1 at the end of the file (the last line still comes with it) or on a read error.
    int64_t GetNextLine(std::string& Line);
    void SetProgress(int32_t Percent);
    std::ifstream FFile;
};

// Keeps the digits and minus signs of s in order, the first "." or "," as "."; "0" when nothing is kept.
std::string StrToValidNumber(const std::string& s);
