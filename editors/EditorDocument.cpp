#include "editors/EditorDocument.h"
#include "editors/MillWizUnit.h"

#include "interpreter/NCLineParser.h"
#include "platform/app/Dialogs.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/TextFile.h"
#include "platform/ui/FindDialog.h"
#include "platform/ui/RichEdit.h"

#include <QGuiApplication>
#include <QMenu>
#include <QTextDocument>

#include <filesystem>

namespace {

// The hourglass for the length of a load.
struct TBusyCursor {
    TBusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QGuiApplication::restoreOverrideCursor(); }
};

// Above this size a load offers to switch colour formatting off.
constexpr std::uintmax_t LargeFileBytes = 20480;

} // namespace

TEditorDocument::TEditorDocument(QWidget* parent) : QWidget(parent) {}

TEditorDocument::~TEditorDocument() = default;

void TEditorDocument::SetControl(vclui::TRichEdit* Control) {
    FControl = Control;
    FControl->OnChange = [this](void*) { TextChanged(); };
    FControl->installEventFilter(this);
    FControl->viewport()->installEventFilter(this);
}

void TEditorDocument::Initialise(bool MainEditor) {
    FMainEditor = MainEditor;
    if (MainEditor && !MillWizForm && FControl) {
        // The main editor's block wizard, reached from the text's popup menu. A window with the
        // editor's own popup takes the wizard's entries into it, so the right button opens one menu.
        MillWizForm = new TMillWizForm(*this, this);
        MillWizForm->OnRenumber = [this](void*) { LineNumbering1Click(); };
        if (PopupMenu1 != nullptr) {
            WizardPopup = PopupMenu1;
            MillWizForm->Initialise(WizardPopup);
            OnPopupMenu = [this](void*) { MillWizForm->Popup(); };
        } else {
            WizardPopup = new QMenu(this);
            WizardPopup->setObjectName("EditorPopup");
            MillWizForm->Initialise(WizardPopup);
            FControl->setContextMenuPolicy(Qt::CustomContextMenu);
            QObject::connect(FControl, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
                MillWizForm->Popup();
                WizardPopup->exec(FControl->mapToGlobal(at));
            });
        }
    }
    RefreshCaption();
}

void TEditorDocument::New() {
    FControl->SetText("");
    // A new program: nothing of the old one to undo, and the platform's line breaks.
    FControl->document()->clearUndoRedoStacks();
    FLineEnds = vcl::TLineEnds();
    current_filename.clear();
    FControl->SetModified(false);
    DocumentSaved();
    RefreshCaption();
}

bool TEditorDocument::LoadFile(const std::string& FileName) {
    // The user may save the current document first; a save that was wanted but failed keeps it.
    if (!Closing(false)) return false;
    if (!vcl::FileExists(FileName)) {
        RefreshCaption();
        return false;
    }
    TBusyCursor busy;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(FileName, error);
    if (!error && size > LargeFileBytes && FormatData.allow_formatting &&
        vcl::MessageDlg("The file is large do you wish to turn Colour Formatting off?", vcl::mtConfirmation,
                        vcl::mbYesNo) == vcl::mrYes) {
        FormatData.allow_formatting = false;
        FormattingSwitched();
    }
    // The document stays until the new text is in hand: a failed read leaves nothing emptied.
    std::string text;
    if (!vcl::ReadTextFile(FileName, text)) {
        vcl::ShowMessage(FileErrorText);
        RefreshCaption();
        return false;
    }
    // Saving writes the lines back with the breaks the file had.
    FLineEnds = vcl::LineEndsOf(text);
    const std::vector<std::string> lines = vcl::SplitLines(text);
    changing = true;
    NumberOfLines = static_cast<uint32_t>(lines.size());
    FControl->SetLines(lines);
    // The loaded text is where undo stops.
    FControl->document()->clearUndoRedoStacks();
    // A formatting failure leaves the text plain; the load itself is finished all the same.
    Format(true);
    FControl->SetSelStart(0);
    changing = false;
    current_filename = FileName;
    FControl->SetModified(false);
    DocumentSaved();
    RefreshCaption();
    return true;
}

bool TEditorDocument::WriteLines(const std::string& FileName) {
    return !FileName.empty() && vcl::WriteFileAtomic(FileName, vcl::JoinLines(FControl->Lines(), FLineEnds));
}

bool TEditorDocument::Save() {
    if (current_filename.empty()) return SaveUnnamed();
    if (!WriteLines(current_filename)) {
        vcl::ShowMessage(FileErrorText);
        return false;
    }
    FControl->SetModified(false);
    DocumentSaved();
    return true;
}

bool TEditorDocument::SaveUnnamed() {
    vcl::ShowMessage(FileErrorText);
    return false;
}

std::string TEditorDocument::SaveAs() {
    vcl::TSaveDialog dialog;
    dialog.Title = "Save Editor Contents";
    dialog.Filter = "Fanuc CNC File (*.FNC)|*.FNC|Text File (*.txt)|*.txt|Any File (*.*)|*.*";
    dialog.DefaultExt = "FNC";
    dialog.FileName = current_filename;
    if (!dialog.Execute()) return {};
    const std::string previous = current_filename;
    current_filename = dialog.FileName;
    if (!Save()) {
        // Not written: the document keeps its old name and stays modified.
        current_filename = previous;
        return {};
    }
    RefreshCaption();
    return current_filename;
}

int32_t TEditorDocument::getCurrentColumn() {
    return FControl->CaretColumn();
}

bool TEditorDocument::DocumentChanged() const {
    return FControl->Modified();
}

void TEditorDocument::TextChanged() {
    if (OnEditorChange) OnEditorChange(this);
}

void TEditorDocument::DocumentSaved() {}

void TurboResize(QWidget* Frame, bool On, int32_t& StoredHeight, int32_t& StoredWidth) {
    if (On) {
        StoredHeight = Frame->height();
        StoredWidth = Frame->width();
        Frame->resize(350, 120);
    } else {
        QSize size = Frame->size();
        if (StoredHeight > 0) size.setHeight(StoredHeight);
        if (StoredWidth > 0) size.setWidth(StoredWidth);
        Frame->resize(size);
    }
}
