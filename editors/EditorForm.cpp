/*
 * Builds the editor window around one rich edit and keeps its font, colours and token formatting
 * in step with a format file. The main INI supplies the format file's name and fallback font
 * values, FormatData holds the settings in memory, and Reformat puts them on the text; on
 * destruction they are written back. Caret and selection signals end in LineSelectChange, which
 * either feeds the turbo panel or reports the line to a callback. Drags over the edit are caught
 * by an event filter and become a file load or a paste. The text control has to be set before
 * anything else runs, because nearly every method goes through Control().
 */
#include "editors/EditorForm.h"

#include "core/FormPosSize.h"
#include "core/NetUtils.h"
#include "core/kstrgrid.h"
#include "editors/Col_pref.h"
#include "platform/app/Application.h"
#include "platform/app/Dialogs.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/NumberText.h"
#include "platform/ui/ChildWindows.h"
#include "platform/ui/RichEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QStatusBar>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace {

const char* const FormatFilter = "Format file (*.NCF)|*.NCF|Text file (*.txt)|*.txt|Any file (*.*)|*.*";

// The main INI held in memory, or nullptr without the settings module.
vcl::TMemIniFile* MainIni() {
    return NetUtil != nullptr ? NetUtil->MainIni.get() : nullptr;
}

} // namespace

// The base gets no parent; owner is used only when ShowMDIChild makes the frame. The controls and
// menu items come first because FormCreate, run last, formats the text and ticks
// ColourFormatText1.
TEditorForm::TEditorForm(QWidget* owner) : TEditorDocument(nullptr) {
    setObjectName("EditorForm");
    // An accepted close hides the window instead of deleting it, so the settings are written when
    // the object is destroyed and not when it is closed.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* edit = new vclui::TRichEdit(this);
    edit->setObjectName("RichEdit");
    edit->setFont(QFont("MS Sans Serif", 8));
    SetControl(edit);
    layout->addWidget(edit, 1);
    CreateLinesPanel();
    layout->addWidget(LinesPanel);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    layout->addWidget(StatusBar1);
    CreateMenus();
    resize(600, 400);
    FFrame = vclui::ShowMDIChild(this, owner, vclui::biMinMax);
    FormPosSize1 = new TFormPosSize(FFrame);
    FormPosSize1->SetControlName("EditorForm");
    FormPosSize1->Loaded();
    // Qt delivers drag and drop events of a scrolling text widget to its viewport, so a filter on
    // the edit alone would miss them.
    edit->viewport()->installEventFilter(this);
    edit->installEventFilter(this);
    connect(edit, &QPlainTextEdit::cursorPositionChanged, this, [this] { LineSelectChange(); });
    connect(edit, &QPlainTextEdit::selectionChanged, this, [this] { LineSelectChange(); });
    FormCreate();
}

TEditorForm::~TEditorForm() {
    // Runs while the child controls still exist, since SetFormat reads the font and background
    // from the edit. It also leaves turbo, so the frame has its normal size again before
    // FormPosSize1 goes.
    FormDestroy();
    // The bounds are kept while the window still fills its frame; the frame itself goes later.
    delete FormPosSize1;
}

void TEditorForm::CreateLinesPanel() {
    LinesPanel = new QFrame(this);
    LinesPanel->setObjectName("LinesPanel");
    auto* layout = new QVBoxLayout(LinesPanel);
    FullBar = new QFrame(LinesPanel);
    FullBar->setObjectName("FullBar");
    FullBar->setFixedHeight(14);
    // The name selector limits the border to this frame; without it the style would spread to the
    // child Bar as well.
    FullBar->setStyleSheet("#FullBar { border: 1px solid silver; }");
    // Bar is in no layout, so LineSelectChange can set its width freely to show progress.
    Bar = new QFrame(FullBar);
    Bar->setObjectName("Bar");
    // The $ value is in blue-green-red order and the style sheet wants red first, so CF B7 8F
    // becomes 8F B7 CF.
    Bar->setStyleSheet("#Bar { background: #8FB7CF; border: none; }"); // $CFB78F, light blue
    Bar->setGeometry(0, 0, 0, 14);
    Prog = new QLabel(LinesPanel);
    Prog->setObjectName("Prog");
    Prog->setAlignment(Qt::AlignCenter);
    LineDisplay = new QLabel(LinesPanel);
    LineDisplay->setObjectName("LineDisplay");
    lblTurbo =
        new QLabel("The editor is minimized because the Turbo button is pressed and the machine is running. "
                   "Unclick the Turbo button on the control panel to resize the editor.",
                   LinesPanel);
    lblTurbo->setObjectName("lblTurbo");
    lblTurbo->setWordWrap(true);
    layout->addWidget(FullBar);
    layout->addWidget(Prog);
    layout->addWidget(LineDisplay);
    layout->addWidget(lblTurbo);
    LinesPanel->setVisible(false);
}

void TEditorForm::CreateMenus() {
    CreateEditorMenus();
    auto add = [this](const char* name, const char* caption, void (TEditorForm::*handler)()) {
        QAction* item = PreferencesMenu->addAction(caption);
        item->setObjectName(name);
        // Qt emits triggered when the user picks the item, not on setChecked, so code that updates
        // the tick of ColourFormatText1 does not set off another Reformat.
        connect(item, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        return item;
    };
    SetHelpContext(add("Font1", "Font...", &TEditorForm::Font1Click), 2200);
    PreferencesMenu->addSeparator();
    SetHelpContext(add("BackgroundColour1", "Background Colour...", &TEditorForm::BackgroundColour1Click),
                   2170);
    PreferencesMenu->addSeparator();
    ColourFormatText1 = add("ColourFormatText1", "Colour Formatting", &TEditorForm::ColourFormatText1Click);
    ColourFormatText1->setCheckable(true);
    SetHelpContext(ColourFormatText1, 2190);
    SetHelpContext(add("DisplayOptions1", "Colour Format Options...", &TEditorForm::DisplayOptions1Click),
                   2180);
    SetHelpContext(add("LoadFormat1", "Choose Format File...", &TEditorForm::LoadFormat1Click), 2210);
    SetHelpContext(add("SaveFormat1", "Save Format File...", &TEditorForm::SaveFormat1Click), 2220);
    vclui::SetMergeMenus(this, {EditorMenu});
}

// ---- Creation and destruction ------------------------------------------------------------------------

void TEditorForm::FormCreate() {
    // The order matters below: ReadFontSettings chooses FFormatFile, which GetFormat then reads.
    // The modified flag is cleared after the formatting and font changes, so an untouched new
    // window does not ask to be saved.
    FTurbo = false;
    ReadFontSettings();
    GetFormat();
    ApplyFont();
    setAcceptDrops(true);
    Control()->SetModified(false);
    FMainEditor = false;
    StoredHeight = StoredWidth = 0;
}

void TEditorForm::ReadFontSettings() {
    // Settings come in layers, the later ones winning: the edit's own font, the main INI, then a
    // separate format file. Each INI read takes the current value as its default, so a missing
    // "Font size" key leaves the 8 points set in the constructor.
    const QFont font = Control()->font();
    FormatData.FontName = font.family().toStdString();
    FormatData.FontSize = font.pointSize();
    FFormatFile = MainIniFileName();
    if (vcl::TMemIniFile* ini = MainIni()) {
        FFormatFile = ini->ReadString(EditFormSection, "FormatFile", FFormatFile);
        FormatData.FontSize = ini->ReadInteger(EditFormSection, "Font size", FormatData.FontSize);
        FormatData.FontName = ini->ReadString(EditFormSection, "Font name", FormatData.FontName);
        StyleFromCode(ini->ReadInteger(EditFormSection, "Font Style", 0), FormatData.FontStyle);
    }
    // A format file of its own that names a font brings it back.
    if (!FFormatFile.empty() && FFormatFile != MainIniFileName()) {
        TFormatIni format(FFormatFile);
        FormatData.ReadFont(format.Ini());
    }
}

void TEditorForm::ApplyFont() {
    // QFont needs a positive point size, so a stored 0 or -1 is raised to 1.
    QFont font(QString::fromStdString(FormatData.FontName), std::max(1, FormatData.FontSize));
    font.setBold(FormatData.FontStyle[fsBold]);
    font.setItalic(FormatData.FontStyle[fsItalic]);
    Control()->setFont(font);
}

void TEditorForm::FormDestroy() {
    // Leaving turbo comes first so that the frame gets its stored size back. The main INI then
    // receives only the format file's name and the style code; these go into the copy in memory,
    // and nothing here writes that to disk.
    SetTurbo(false);
    SetFormat();
    if (vcl::TMemIniFile* ini = MainIni()) {
        ini->WriteString(EditFormSection, "FormatFile", FFormatFile);
        ini->WriteInteger(EditFormSection, "Font Style", StyleCode(FormatData.FontStyle));
    }
}

void TEditorForm::showEvent(QShowEvent* event) {
    // A window shown afresh keeps the size it is shown with; a turbo view keeps what it stored.
    if (!FTurbo) StoredHeight = StoredWidth = 0;
    TEditorDocument::showEvent(event);
}

// ---- Document --------------------------------------------------------------------------------------

bool TEditorForm::Closing(bool ShowCancel) {
    // True means the window may close: the text is unchanged, was saved, or the user gave it up.
    if (!Control()->Modified()) return true;
    const vcl::TMsgDlgButtons buttons = ShowCancel ? vcl::mbYesNoCancel : vcl::mbYesNo;
    switch (vcl::MessageDlg("Save alterations?", vcl::mtConfirmation, buttons)) {
    case vcl::mrYes:
        // A new document needs a name first; a cancelled name or a failed write keeps the text.
        return current_filename.empty() ? !SaveAs().empty() : Save();
    case vcl::mrNo:
        return true;
    // Cancel, or any other way out of the message, keeps the window open.
    default:
        return false;
    }
}

void TEditorForm::closeEvent(QCloseEvent* event) {
    if (Closing(true))
        event->accept();
    else
        event->ignore();
}

void TEditorForm::RefreshCaption() {
    LineSelectChange();
    const std::string caption =
        "Editor - " + (current_filename.empty() ? std::string("New File") : current_filename);
    SetChildWindowCaption(this, FFrame, QString::fromStdString(caption));
}

int32_t TEditorForm::getCurrentLine() {
    return Control()->CaretLine();
}

void TEditorForm::setCurrentLine(int32_t Line) {
    // Line is 0-based and a number past the end goes to the last line: with 10 lines, 25 becomes
    // 9. LineIndex turns it into a character offset, and a negative offset becomes 0.
    Control()->SetSelStart(std::max(0, Control()->LineIndex(std::min(Line, Control()->LineCount() - 1))));
    Control()->ensureCursorVisible();
    // The focus is taken only when visible, as the caret may also be set while the window is
    // hidden.
    if (isVisible()) Control()->setFocus();
}

void TEditorForm::TextChanged() {
    TEditorDocument::TextChanged();
    HiLightMenu->setEnabled(Control()->TextLength() > 0);
}

void TEditorForm::FormattingSwitched() {
    ColourFormatText1->setChecked(FormatData.allow_formatting);
}

void TEditorForm::LineSelectChange() {
    vclui::TRichEdit* edit = Control();
    // While changing is set the previous count stays, so the turbo display may briefly show an
    // older total.
    if (!changing) NumberOfLines = static_cast<uint32_t>(edit->LineCount());
    const int32_t line = edit->CaretLine();
    if (FTurbo) {
        if (NumberOfLines >= 1) {
            Bar->setFixedWidth(
                static_cast<int>(std::lround(FullBar->width() * static_cast<double>(line) / NumberOfLines)));
            Prog->setText(QString::fromStdString("Line:" + std::to_string(line + 1) + " / " +
                                                 std::to_string(NumberOfLines)));
            LineDisplay->setText(QString::fromStdString(edit->LineText(line)));
        }
    } else if (!FormattingInProgress && LineSelectChanged && line > 0) {
        LineSelectChanged(this, line + 1);
    }
}

void TEditorForm::SetTurbo(bool Value) {
    // A repeated call must do nothing, or TurboResize would run again on a frame that is already
    // resized, with the stored size at stake.
    if (Value == FTurbo) return;
    FTurbo = Value;
    LinesPanel->setVisible(Value);
    Control()->setVisible(!Value);
    StatusBar1->setVisible(!Value);
    TurboResize(FFrame, Value, StoredHeight, StoredWidth);
    // The edit is hidden in turbo and cannot hold the focus, so the window takes it.
    setFocus();
}

// ---- Drops -------------------------------------------------------------------------------------------

bool TEditorForm::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // Qt's drag enter and drag move events both derive from QDropEvent, so one cast serves
        // both.
        auto* drag = static_cast<QDropEvent*>(event);
        // Files, and drags started on a string grid (a tool dragged from the offset editor).
        if (drag->mimeData()->hasUrls() || TKStringGrid::IsGridDrag(drag->mimeData())) {
            drag->acceptProposedAction();
            return true;
        }
        // Returning true after ignore keeps the edit from seeing the drag; otherwise it would
        // accept ordinary text by its own rules.
        drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (drop->mimeData()->hasUrls()) {
            std::vector<std::string> files;
            for (const QUrl& url : drop->mimeData()->urls())
                if (url.isLocalFile()) files.push_back(url.toLocalFile().toStdString());
            // Links that are not local files were left out above, so a drop of web links alone
            // arrives as an empty list and loads nothing.
            DropFiles(files);
        } else if (TKStringGrid::IsGridDrag(drop->mimeData())) {
            DropText();
        } else {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        return true;
    }
    default:
        break;
    }
    return TEditorDocument::eventFilter(watched, event);
}

void TEditorForm::DropFiles(const std::vector<std::string>& Files) {
    if (Files.size() > 1) {
        vcl::ShowMessage("Sorry Only Single Files can be Dropped");
        return;
    }
    if (Files.size() == 1 && LoadFile(Files[0])) Reformat();
}

void TEditorForm::DropText() {
    // The text comes from the clipboard, not from the drag's own data, so the source must have put
    // it there before the drop. It replaces a selection if there is one.
    const QString text = QApplication::clipboard()->text();
    if (!text.isEmpty()) Control()->insertPlainText(text);
    Control()->setFocus();
}

// ---- Format file -------------------------------------------------------------------------------------

void TEditorForm::set_colours() {
    TFormatIni format(FFormatFile);
    FormatData.ReadColours(format.Ini());
    Control()->SetColor(FormatData.BackgroundColour);
}

void TEditorForm::GetFormat() {
    set_colours();
    {
        // The block ends this reader's life before set_colours opens the same file again.
        TFormatIni format(FFormatFile);
        FormatData.Read(format.Ini());
    }
    Reformat();
    ColourFormatText1->setChecked(FormatData.allow_formatting);
    set_colours();
}

void TEditorForm::SetFormat() {
    // The font and background are taken from the edit, which holds what is really shown;
    // everything else is written as it stands in FormatData.
    const QFont font = Control()->font();
    FormatData.FontName = font.family().toStdString();
    FormatData.FontSize = font.pointSize();
    FormatData.BackgroundColour = Control()->Color();
    TFormatIni format(FFormatFile);
    FormatData.Write(format.Ini());
    format.Update();
}

void TEditorForm::save_col_data() {
    // Writes the colours alone, so the font and other settings in the file stay as they are,
    // unlike SetFormat.
    FormatData.BackgroundColour = Control()->Color();
    TFormatIni format(FFormatFile);
    FormatData.WriteColours(format.Ini());
    format.Update();
}

void TEditorForm::Reformat() {
    // Formatting moves the caret, so its offset is saved and put back. Only the start is kept; the
    // extent of a selection is not.
    const int32_t caret = Control()->SelStart();
    all_to_normal();
    Format(true);
    Control()->SetSelStart(caret);
}

// ---- "&Preferences" ----------------------------------------------------------------------------------

void TEditorForm::Font1Click() {
    const QFont current = Control()->font();
    vcl::TFontSpec font;
    font.Name = current.family().toStdString();
    font.Size = current.pointSize();
    font.Bold = current.bold();
    font.Italic = current.italic();
    if (vcl::ChooseFont(font, "Font")) {
        FormatData.FontName = font.Name;
        FormatData.FontSize = font.Size;
        // Clears every style first, because the dialog's result carries only bold and italic. The
        // new font is not saved here; it reaches the format file with the next SetFormat, at the
        // latest on destruction.
        FormatData.FontStyle.reset();
        FormatData.FontStyle[fsBold] = font.Bold;
        FormatData.FontStyle[fsItalic] = font.Italic;
        ApplyFont();
    }
    Control()->setFocus();
    Reformat();
}

void TEditorForm::BackgroundColour1Click() {
    // One reader serves the whole method, so the custom colours and the new background go out in a
    // single Update. Cancel returns before anything has changed.
    TFormatIni format(FFormatFile);
    std::array<uint32_t, 16> custom = TEditorFormat::ReadCustomColours(format.Ini());
    uint32_t colour = static_cast<uint32_t>(Control()->Color());
    if (!vcl::ChooseColor(colour, &custom, "Background Colour")) return;
    Control()->SetColor(static_cast<int32_t>(colour));
    FormatData.BackgroundColour = static_cast<int32_t>(colour);
    format.Ini().WriteInteger(EditFormSection, "background colour", FormatData.BackgroundColour);
    TEditorFormat::WriteCustomColours(format.Ini(), custom);
    // A file that cannot be written keeps the colour for this session only.
    format.Update();
}

void TEditorForm::ColourFormatText1Click() {
    // Qt has already flipped the tick when this runs, so the item holds the new state.
    FormatData.allow_formatting = ColourFormatText1->isChecked();
    Reformat();
}

void TEditorForm::DisplayOptions1Click() {
    TCol_pref dialog(this);
    // The dialog edits a copy, so Cancel leaves the current colours alone. On OK they are saved at
    // once, not left until the window is destroyed.
    dialog.CharData = FormatData.CharData;
    if (dialog.exec() != QDialog::Accepted) return;
    FormatData.CharData = dialog.CharData;
    save_col_data();
    Reformat();
}

void TEditorForm::LoadFormat1Click() {
    vcl::TOpenDialog dialog;
    // ChooseFormatFile has already switched FFormatFile on success, so GetFormat reads the newly
    // chosen file.
    if (!ChooseFormatFile(dialog)) return;
    ColourFormatText1->setChecked(true);
    GetFormat();
    Reformat();
}

void TEditorForm::SaveFormat1Click() {
    vcl::TSaveDialog dialog;
    if (ChooseFormatFile(dialog)) SetFormat();
}

bool TEditorForm::ChooseFormatFile(vcl::TOpenDialog& Dialog) {
    Dialog.Filter = FormatFilter;
    Dialog.DefaultExt = "*.NCF";
    Dialog.FileName = FFormatFile;
    if (!Dialog.Execute()) return false;
    // The choice becomes the current format file for saving as well as loading: later writes go
    // there, and FormDestroy records its name in the main INI.
    FFormatFile = Dialog.FileName;
    return true;
}

void TEditorForm::SetStatusText(const std::string& Text) {
    // Without a timeout the message stays until another one replaces it.
    StatusBar1->showMessage(QString::fromStdString(Text));
}
