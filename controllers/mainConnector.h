// TfrmMain "Morvane Linkgate": lists the PC's Ethernet adapters with their state, gives the chosen one
// a free static address in the Trio controller's subnet or hands it back to automatic addressing, and
// pings the controller. It reads the network configuration (win::NetConfig) as the texts of
// "ipconfig /all", "netsh" and "ping".
#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTimer;

class TfrmMain : public QDialog {
public:
    // The controller's address and subnet prefix from the main INI's Trio settings.
    explicit TfrmMain(QWidget* Parent = nullptr);
    // A program without the main INI gives them itself.
    TfrmMain(std::string ControllerAddress, std::string SubnetPrefix, QWidget* Parent = nullptr);

    void FormCreate();
    void updateConnections();
    static void splitLine(const std::string& Line, std::string& Key, std::string& Value);
    void btnActivateClick();
    void btnDectivateClick();
    void checkForDevice();

    QFrame* Shape1 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label1 = nullptr;
    QTableWidget* strgEthernetConnections = nullptr;
    QLabel *Label3 = nullptr, *Label4 = nullptr, *Label5 = nullptr;
    QPushButton* btnActivate = nullptr;
    QPushButton* btnDectivate = nullptr;
    QPushButton* btnCheckForDevice = nullptr;
    QPushButton* btnClose = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QTimer* tmrUpdate = nullptr;
    bool showDialog = false;
    // The settings at creation.
    std::string ControllerAddress, SubnetPrefix;
    // The highest host number Configure tries.
    static constexpr int MaxHostNumber = 254;
    // True while the bar is lime (a controller answered).
    bool DeviceFound() const { return FFound; }

private:
    void SetBar(bool Found);
    // False, after telling the user, when this process may not change the network configuration.
    bool MayChange();
    void ShowOutput(const std::string& Text);
    int SelectedRow() const;
    std::string Cell(int Row, int Column) const;
    bool FFound = false;
    bool FUpdating = false;
};

// Runs the window modally (Cutvane6's "Ethernet Configuration...").
void ShowEthernetConfiguration(QWidget* Parent);
