// TfrmTrioDebug: the live state of a Trio controller on the Ethernet link, refreshed once a second:
// inputs and outputs, one axis's parameters, TABLE cells 100..113, the move state of axes 0..2 with
// the watchdog, and four analogue inputs. It reads through the driver's control under the table lock
// and writes nothing but the choice of base axis.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class QLineEdit;
class QTableWidget;
class QTabWidget;
class QTimer;
class TControllerTrioMotion;
class TBasicController;

class TfrmTrioDebug : public QWidget {
public:
    explicit TfrmTrioDebug(TControllerTrioMotion& Driver, QWidget* Parent = nullptr);

    void FormCreate();
    void Timer1Timer();
    void updateInputs();
    void GetAxisParameters();
    void GetTables();
    void GetMoveData();
    void GetAnalogues();

    QTimer* Timer1 = nullptr;
    QTabWidget* pgcDebug = nullptr;
    QTableWidget* strgInputs = nullptr;
    QTableWidget* strgOutputs = nullptr;
    QLineEdit* edtAxis = nullptr;
    QTableWidget* grdAxisParameters = nullptr;
    QTableWidget* grdAutoAxisParameters = nullptr;
    QTableWidget* strgTables = nullptr;
    QTableWidget* grdMoveData = nullptr;
    QLineEdit* edtWatchdogState = nullptr;
    QTableWidget* strgAnalogues = nullptr;

private:
    TControllerTrioMotion& FDriver;
};

// The machine-debug command's window for control type 100 (null for another driver).
std::shared_ptr<void> ShowTrioDebug(TBasicController& Controller);
