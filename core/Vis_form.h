// TVis_form: the machine settings editor. It browses the definition files of every listed machine in
// a tree, shows the keys of a section as check boxes (TRUE/FALSE) and edit boxes, writes each change
// to the machine's own file, and chooses the active machine. Locked, nothing can be changed.
#pragma once

#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

class IMachineDataSettings;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class TNewPassword;
class TRead_Machinedata_file;

class TVis_form : public QDialog {
public:
    // Settings: the main settings INI (machine list, active machine) and the program folder. Not owned.
    explicit TVis_form(IMachineDataSettings* Settings, QWidget* owner = nullptr);
    ~TVis_form() override;

    // The editor as TRead_Machinedata_file::show opens it: created, secured, shown modally, freed.
    static void ShowEditor(TRead_Machinedata_file& MachineData, bool Locked);

    std::vector<QIcon> ImageList1; // 0 machines, 1.. section positions, 11-17 the kinds of value
    QWidget* Panel1;
    QTreeWidget* TV;
    QMenu* PopupMenu1;
    QAction* SetAsActiveMachine1; // "Set As Active Machine"
    QSplitter* Splitter1;
    QPushButton* NewPass; // "Change Password"
    QWidget* Panel3;
    QPushButton* HelpBtn;
    QPushButton* BitBtn1; // "Close"
    QScrollArea* Display_Panel;
    QLabel* Title;            // "Millers"
    std::string Ini_filename; // the machine list INI, resolved to its real path
    // The rows; 36 of each at first, more when a section has more keys of a kind.
    std::vector<QCheckBox*> Boo;
    std::vector<QLabel*> BooLab;
    std::vector<QLabel*> Lab;
    std::vector<QLineEdit*> Edi;
    std::string listed_section;
    std::string listed_miller;
    std::string active_miller;
    TNewPassword* NewPassword = nullptr;
    std::string ConfigDir; // the folder of the listed machine's definition file

    // Enables (false) or disables (true) every row, "Set As Active Machine" and "Change Password".
    void secure(bool Locked);
    bool Locked() const { return FLocked; }

    void FormShow();
    void TVClick();
    void SetAsActiveMachine1Click();
    void NewPassClick();
    void HelpBtnClick();
    // Right button on a machine node: selects it and opens the pop-up menu 20 right, 30 below.
    void TVMouseDown(Qt::MouseButton Button, const QPoint& Pos);

    // Sets a key node's icon by the kind of its value in the definition file.
    void find_type(const std::string& MI, const std::string& Section, QTreeWidgetItem* Node,
                   const std::string& Key);
    // When the other device's "Com Port" is Port, it takes this section's old port (the two swap).
    void CheckTheOtherComPort(const std::string& Port, const std::string& Section,
                              const std::string& Inifile);

    // The definition file of a listed machine (each in its own folder; an unlisted one in the first
    // listed machine's folder).
    std::string MachineFile(const std::string& Machine) const;
    // The image index a node shows.
    static int32_t ImageIndex(const QTreeWidgetItem* Node);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    void BuildTree();
    void AddSections(QTreeWidgetItem* MachineNode);
    void AddKeys(QTreeWidgetItem* SectionNode);
    void EnsureRows(size_t Booleans, size_t Texts);
    void CheckBoxChanged(size_t Index);
    void EditEnded(size_t Index);
    void CommitEdits();
    bool WriteValue(const std::string& Key, const std::string& Value);
    QTreeWidgetItem* KeyNode(const std::string& Key) const;

    IMachineDataSettings* FSettings;
    bool FLocked = false;
    bool FShown = false;
    QTreeWidgetItem* FListedNode = nullptr;
};
