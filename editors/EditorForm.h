// TEditorForm: the classic editor window, an MDI child of the main window holding one NC program,
// with its status line, the turbo display, the "E&ditor" menu it merges into the main menu bar, and
// the format settings it keeps in the format file and the main INI.
#pragma once

#include "editors/EditorDocument.h"

#include <QPointer>

#include <array>
#include <cstdint>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QStatusBar;
class TFormPosSize;

namespace vcl {
class TOpenDialog;
}

class TEditorForm : public TEditorDocument {
public:
    // The help topic of the window.
    static constexpr int32_t HelpContext = 560;

    // Placed in owner's MDI area (minimise and maximise only, no close box) when owner has one.
    explicit TEditorForm(QWidget* owner);
    ~TEditorForm() override;

    bool Closing(bool ShowCancel) override;
    void RefreshCaption() override;
    int32_t getCurrentLine() override;
    void setCurrentLine(int32_t Line) override;
    void SetTurbo(bool Value) override;

    // ---- Format file ------------------------------------------------------------------------------
    void GetFormat();
    void SetFormat();
    void set_colours();
    void save_col_data();

    // ---- "&Preferences" ---------------------------------------------------------------------------
    void Font1Click();
    void BackgroundColour1Click();
    void ColourFormatText1Click();
    void DisplayOptions1Click();
    void LoadFormat1Click();
    void SaveFormat1Click();
    // "&Hi Light": highlights one token letter (1 to 12) in every line; the highlighting comes with
    // the editor operations.
    void Hilite(int32_t Letter);

    // Files dropped from the desktop: one is loaded, more are refused.
    void DropFiles(const std::vector<std::string>& Files);
    // A drop of text (a tool dragged from the tool table) pastes the clipboard at the caret.
    void DropText();

    // The window's frame in the MDI area (the window itself outside one).
    QWidget* Frame() const { return FFrame; }

    // ---- Controls ---------------------------------------------------------------------------------
    QStatusBar* StatusBar1;
    QFrame* LinesPanel;
    QFrame* FullBar;
    QFrame* Bar;
    QLabel* Prog;
    QLabel* LineDisplay;
    QLabel* lblTurbo;
    QMenu* EditorMenu;      // "E&ditor", group 2 of the main menu bar
    QMenu* HiLightMenu;     // "&Hi Light"
    QMenu* PreferencesMenu; // "&Preferences"
    QAction* ColourFormatText1;
    TFormPosSize* FormPosSize1;

protected:
    void TextChanged() override;
    void FormattingSwitched() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void FormDestroy();
    void CreateMenus();
    void CreateLinesPanel();
    void LineSelectChange();
    // The font of the text control as the files keep it.
    void ApplyFont();
    void ReadFontSettings();
    // The format-file chooser (open or save) on the current format file; true and FFormatFile set
    // to the choice on OK.
    bool ChooseFormatFile(vcl::TOpenDialog& Dialog);
    // Back to plain text, coloured again, the caret where it was.
    void Reformat();

    QWidget* FFrame = nullptr;
};
