// TfrmMachPacker: the machine picker. Lists the machines of one section of a machine list INI, shows
// the picture of the one selected and writes the choice as "Default Settings" "Active Machine" of a
// product's settings INI.
#pragma once

#include <QLabel>
#include <QPoint>
#include <QWidget>

#include <string>
#include <vector>

class QListWidget;
class QPushButton;

namespace rigchooser {

struct TMachinePicture;

// One picture of the panel: its component name is the object name, the model's text its hint.
class TMachineImage : public QLabel {
public:
    TMachineImage(const TMachinePicture& Picture, QWidget* Parent);
    std::string Name() const { return objectName().toStdString(); }
    const std::string& Hint() const { return FHint; }

private:
    std::string FHint;
};

} // namespace rigchooser

class TfrmMachPacker : public QWidget {
public:
    // Params: the command-line arguments after the program: [list file [section [target INI]]].
    explicit TfrmMachPacker(std::vector<std::string> Params, QWidget* Parent = nullptr);

    void FormCreate();
    void FormShow();
    void lbMachinesClick();
    void btnOKClick();
    void btnCancelClick();

    // Worked out from the command line by FormCreate.
    std::string ListFile, ListFileDir, SectionName, ActiveMachFile;
    std::string ActiveMach;
    rigchooser::TMachineImage* CurrentImage = nullptr;
    bool DoShutDown = false;
    bool MouseDown = false;
    QPoint StartPos;

    QLabel* lblTitle = nullptr;
    QLabel* lblInstructions = nullptr;
    QLabel* lblActive = nullptr;
    QLabel* lblCurrentMachine = nullptr;
    QListWidget* lbMachines = nullptr;
    QWidget* ImagePanel = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    // The panel's pictures in panel order.
    std::vector<rigchooser::TMachineImage*> Images;

protected:
    void showEvent(QShowEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void ReadList();
    void ReadActiveMachine();
    void ShowCurrent();
    void FindImage(const std::string& Name);
    // True when the choice reached the file; a missing or unwritable file is told to the user.
    bool WriteActiveMachine();
    rigchooser::TMachineImage* ImageNamed(const std::string& Name) const;
    void DefImageMouseDown(QMouseEvent* Event);
    void DefImageMouseMove(QMouseEvent* Event);
    void DefImageMouseUp();

    std::vector<std::string> FParams;
};
