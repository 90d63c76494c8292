// TForm1: the machine-keyboard layout editor's window: the modifier toggles, the PC key list, the 112
// keys, the strip of control functions, the bin, the menus, printing with its preview, and the
// key-layout file.
#pragma once

#include "tools/padloom/KeyLayout.h"
#include "tools/padloom/TutorButton.h"

#include <QMainWindow>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class QDialog;
class QFrame;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;

class TForm1 : public QMainWindow {
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // ---- Handlers (the form's own names) --------------------------------------------------------
    void FormCreate();
    void FormDestroy();
    // Shared by "Shift", "Alt" and "Ctrl": at most one is down; the indicators follow.
    void ShiftClick(void* Sender);
    // Something was dropped on a key; Source is a key, a strip button or the PC key list.
    void ButtonDragDrop(void* Sender, QObject* Source);
    void ButtonStartDrag(void* Sender);
    void TutorButtonMouseDown(void* Sender, Qt::MouseButton Button, int32_t X, int32_t Y);
    void DustbinDragDrop(QObject* Source);
    void Delete1Click();
    void Open1Click();
    void Save1Click();
    void Print1Click();
    void Exit1Click();
    void ExitButtClick();
    void OkClick();
    void PreviewResize();

    // ---- Operations ------------------------------------------------------------------------------
    void LoadKeyLayout(const std::string& FileName);
    // False when the file could not be written (the old file is then unchanged); Error says why.
    bool SaveKeyLayout(const std::string& FileName, std::string& Error);
    void ClearKey(int32_t Index);

    // ---- What the window holds, for the program and its tests -------------------------------------
    TKeyLayout Layout() const;
    TTutorButton* Key(int32_t Index) const { return Keys[Index]; }
    TTutorButton* Function(int32_t Number) const { return Functions[Number]; }
    // The PC key list's row of a key name, -1 when it is not listed.
    int32_t KeyListRow(const std::string& Name) const;
    const std::string& FileName() const { return FFileName; }
    int32_t DraggingIndex() const { return FDragging; }

    QPushButton *ShiftButton, *AltButton, *CtrlButton;
    QFrame *ShiftShape, *AltShape, *CtrlShape;
    QListWidget* KeyList;
    QPushButton *Bin, *ExitButt;
    QWidget* KeyPanel;
    QMenu* PopupMenu;
    QDialog* Preview;
    QLabel* PreviewImage;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void BuildTopPanel(QWidget* parent);
    void BuildKeyPanel(QWidget* parent);
    void BuildFunctionStrip(QWidget* parent);
    void BuildMenus();
    void BuildPreview();
    void SetFileCaption();
    void ClearAllKeys();
    // The object a drag payload names (a key, a strip button or the PC key list), nullptr for none.
    QObject* SourceOf(const std::string& Payload) const;
    QImage PanelPicture();

    std::array<TTutorButton*, kKeyCount> Keys{};
    std::array<TTutorButton*, kFunctionCount> Functions{};
    // The hidden list beside the PC key names: their virtual-key codes, row by row.
    std::vector<int32_t> FKeyCodes;
    std::string FFileName;
    int32_t FDragging = -1;
    QImage FPreviewPicture;
};

// Caption of the window, and the filter of its open and save dialogs.
inline constexpr const char* kEditorCaption = "Morvane Keyboard Editor";
inline constexpr const char* kKeysFilter = "Morvane key files *.keys|*.KEYS|All Files *.*|*.*";
