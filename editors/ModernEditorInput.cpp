/*
 * Keeps a set of NC programs open in tabs and hands the lines of one of them to the running
 * program, one per GetNextLine call. EditorList and the tab widget run in parallel, so an index
 * means the same program in both, and CurrentEditor and theEditor name the one being read. A
 * sub-program call goes through ShowSubProgram, which makes a tab, and then LoadFile, which fills
 * it; HideSubProgram empties it again. Rewind resets the reading position before a new run. The
 * names of the open files are kept in the main INI file between sessions.
 */
#include "editors/ModernEditorInput.h"

#include "core/Expanded.h"
#include "core/NetUtils.h"
#include "editors/ModernEditor.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StringList.h"

#include <QPushButton>
#include <QTabWidget>

namespace {

const char* const LoadedFilesSection = "LoadedFiles";

// Null as long as there is no NetUtil or no INI file; callers then skip the list of loaded files.
vcl::TMemIniFile* MainIni() {
    return NetUtil != nullptr ? NetUtil->MainIni.get() : nullptr;
}

} // namespace

TModernEditorInput::TModernEditorInput(QWidget* AOwner) : TEditorSource(AOwner) {
    theEditorHolder = new TfrmModernEditorHolder(theOwner);
    QObject::connect(theEditorHolder->pgcEditorFrames, &QTabWidget::currentChanged, theEditorHolder,
                     [this] { pgcEditorFramesChange(); });
    QObject::connect(theEditorHolder->btnClose, &QPushButton::clicked, theEditorHolder,
                     [this] { closeEditorClick(); });
    vcl::TStringList keys;
    if (vcl::TMemIniFile* ini = MainIni()) ini->ReadSection(LoadedFilesSection, keys);
    for (int i = 0; i < keys.Count(); ++i) {
        std::string name = MainIni()->ReadString(LoadedFilesSection, keys[i], "");
        if (!name.empty()) LoadFile(name);
    }
    // Without a remembered file that could be opened, one empty page is made so that there is an
    // editor to work with.
    if (EditorList.empty()) CreateEditWindow();
    theEditorHolder->Frame()->show();
}

TModernEditorInput::~TModernEditorInput() {
    if (theEditor) theEditor->OnEditorChange = nullptr;
    // The expanded view can be a child of a frame and would be deleted along with it, so it is
    // taken out first.
    ReleaseExpanded();
    vcl::TMemIniFile* ini = MainIni();
    // The section is written afresh, so files closed since the last start do not come back.
    // Unnamed pages are left out: with the second of three unnamed, the keys are file0 and file2.
    if (ini) ini->EraseSection(LoadedFilesSection);
    for (size_t n = 0; n < EditorList.size(); ++n) {
        TEditorDocument* frame = EditorList[n];
        if (!frame) continue;
        if (ini && !frame->current_filename.empty())
            ini->WriteString(LoadedFilesSection, "file" + std::to_string(n), frame->current_filename);
        frame->OnEditorChange = nullptr;
        frame->Closing(false);
        // Cleared before the delete, because losing the page can fire currentChanged, and
        // pgcEditorFramesChange then looks frames up in this list.
        EditorList[n] = nullptr;
        delete frame;
    }
    if (ini) NetUtil->UpdateMemINI();
    theEditor = nullptr;
    delete theEditorHolder;
}

TModernEditorFrame* TModernEditorInput::Frame(int32_t Index) const {
    return static_cast<TModernEditorFrame*>(EditorAt(Index));
}

int32_t TModernEditorInput::TabOf(const TEditorDocument* Frame) const {
    // A null Frame would match a slot that HideSubProgram has emptied, so pass a real frame.
    for (size_t i = 0; i < EditorList.size(); ++i)
        if (EditorList[i] == Frame) return static_cast<int32_t>(i);
    return -1;
}

void TModernEditorInput::Initialise() {
    if (theEditor) DockExpanded(theEditor);
}

TModernEditorFrame* TModernEditorInput::CreateEditWindow() {
    QTabWidget* tabs = theEditorHolder->pgcEditorFrames;
    auto* frame = new TModernEditorFrame;
    const bool first = EditorList.empty();
    // The list entry must exist before addTab: adding the first tab fires currentChanged at once,
    // and its handler looks the frame up by index.
    EditorList.push_back(frame);
    theEditor = frame;
    CurrentEditor = static_cast<int32_t>(EditorList.size()) - 1;
    SetUpWindow(frame, first);
    tabs->addTab(frame, QString("New Page %1").arg(tabs->count() + 1));
    tabs->setCurrentWidget(frame);
    EnableClose();
    return frame;
}

void TModernEditorInput::EnableClose() {
    theEditorHolder->btnClose->setEnabled(theEditorHolder->pgcEditorFrames->count() > 1 &&
                                          FCycleState == csStopped);
}

void TModernEditorInput::SetCycleState(TCycleState State) {
    // The base call comes first because EnableClose reads FCycleState.
    TEditorSource::SetCycleState(State);
    // Closing a tab renumbers the tabs after it, which a running program counts on.
    EnableClose();
}

void TModernEditorInput::ActivateTab(int32_t Index) {
    // Set here and not left to the tab handler, which returns early unless the cycle is stopped.
    CurrentEditor = Index;
    theEditor = Frame(Index);
    theEditorHolder->pgcEditorFrames->setCurrentIndex(Index);
}

void TModernEditorInput::New() {
    CreateEditWindow();
}

bool TModernEditorInput::LoadFile(std::string& FileName) {
    if (!PrepareLoad(FileName)) return false;
    QTabWidget* tabs = theEditorHolder->pgcEditorFrames;
    TModernEditorFrame* frame = nullptr;
    // A pending sub-program tab takes the file even if it is already open elsewhere, so a caller
    // and its sub-program can show the same file with separate reading positions. Otherwise a tab
    // with that name is reused and reloaded, and only then is a new one made.
    if (FPendingSubTab >= 0) {
        // A sub-program goes into the tab made for it.
        frame = Frame(FPendingSubTab);
        FPendingSubTab = -1;
    } else {
        for (size_t i = 0; i < EditorList.size() && !frame; ++i)
            if (EditorList[i] && EditorList[i]->current_filename == FileName) {
                ActivateTab(static_cast<int32_t>(i));
                frame = Frame(static_cast<int32_t>(i));
            }
        if (!frame) frame = CreateEditWindow();
    }
    if (!frame) return false;
    const bool loaded = frame->LoadFile(FileName);
    const int32_t tab = tabs->indexOf(frame);
    theEditorHolder->setWindowTitle(QString::fromStdString(FileName));
    if (theEditorHolder->Frame() != theEditorHolder)
        theEditorHolder->Frame()->setWindowTitle(QString::fromStdString(FileName));
    tabs->setTabText(tab, QString::fromStdString(vcl::ExtractFileName(FileName)));
    tabs->setTabToolTip(tab, QString::fromStdString(FileName));
    frame->setCurrentLine(1);
    // Read from the start: the caret move above must not count as lines read.
    frame->currentCharIndex = 0;
    frame->currentLineNumber = 0;
    return loaded;
}

void TModernEditorInput::Rewind() {
    if (TModernEditorFrame* frame = Frame(CurrentEditor)) {
        frame->SetHighlightLineNumber(-1);
        frame->currentCharIndex = 0;
        frame->setCurrentLine(0);
        frame->currentLineNumber = 0;
    }
    // Lets the next GetNextLine look once more for a start line chosen with the caret.
    GotStartLine = false;
    FSubTabs.clear();
    FPendingSubTab = -1;
}

int32_t TModernEditorInput::GetNextLine(std::string& Line, int32_t& LineNumber, int32_t& InputSource) {
    InputSource = CurrentEditor;
    Line.clear();
    // Returns 0 with a line, -1 at the end of a main program and -2 at the end of a sub-program's
    // tab.
    const bool sub = FSubTabs.count(CurrentEditor) != 0;
    TModernEditorFrame* frame = Frame(CurrentEditor);
    theEditor = frame;
    if (!frame) {
        LineNumber = 0;
        return sub ? -2 : -1;
    }
    vclui::TRichEdit* edit = frame->Control();
    int32_t& count = frame->currentLineNumber;
    int32_t& mark = frame->currentCharIndex;
    ++count;
    // Checked only on the first read after Rewind, and not in a sub-program or with text selected.
    // A caret at character 57 in column 7 gives line start 50; if that is on the fifth line, count
    // becomes 5 and reading starts there. When mark already equals that start, as after
    // SetNextLine, the count stands.
    if (!sub && !GotStartLine && edit->SelStart() != 0 && edit->SelLength() == 0) {
        // The program runs from the line the user clicked on.
        const int32_t lineStart = edit->SelStart() - edit->CaretColumn();
        if (lineStart != mark) {
            count = edit->CaretLine() + 1;
            mark = lineStart;
        }
    }
    GotStartLine = true;
    LineNumber = count;
    // Empty text counts as no lines, so the first read reports the end instead of delivering a
    // blank line.
    const int32_t lines = edit->TextLength() == 0 ? 0 : edit->LineCount();
    // The end of a sub-program's tab returns to its caller as an M99 would.
    if (count > lines) return sub ? -2 : -1;
    Line = edit->LineText(count - 1);
    return 0;
}

void TModernEditorInput::SetNextLine(int32_t LineIndex) {
    TModernEditorFrame* frame = Frame(CurrentEditor);
    if (LineIndex <= 0 || !frame) return;
    frame->setCurrentLine(LineIndex);
    frame->currentLineNumber = LineIndex;
    frame->currentCharIndex = frame->Control()->SelStart() - frame->Control()->CaretColumn();
}

void TModernEditorInput::ShowChar(int32_t, int32_t InputSource) {
    if (TModernEditorFrame* frame = Frame(InputSource))
        if (!frame->Control()->hasFocus()) frame->Control()->setFocus();
    if (TModernEditorFrame* frame = Frame(CurrentEditor)) frame->Control()->viewport()->update();
}

void TModernEditorInput::ShowLine(int32_t LineIndex) {
    TModernEditorFrame* frame = Frame(CurrentEditor);
    if (!frame) return;
    vclui::TRichEdit* edit = frame->Control();
    edit->SetSelStart(std::max(0, edit->LineIndex(std::clamp(LineIndex, 1, edit->LineCount()) - 1)));
    frame->SetHighlightLineNumber(LineIndex);
    // The running line is the fifth visible row.
    frame->SynEdit()->SetTopLine(LineIndex - 4);
}

bool TModernEditorInput::ShowSubProgram(int32_t) {
    CreateEditWindow();
    CurrentEditor = static_cast<int32_t>(EditorList.size()) - 1;
    FSubTabs.insert(CurrentEditor);
    // Tells the next LoadFile to use this tab.
    FPendingSubTab = CurrentEditor;
    return true;
}

void TModernEditorInput::HideSubProgram(int32_t WhichOne) {
    TModernEditorFrame* frame = Frame(WhichOne);
    if (EditorList.size() < 2 || !frame) return;
    frame->Closing(false);
    // The tab stays, empty, so that the tabs after it keep their numbers.
    QTabWidget* tabs = theEditorHolder->pgcEditorFrames;
    const int tab = tabs->indexOf(frame);
    // The placeholder goes in at the frame's own position and pushes the frame one further.
    // Deleting the frame then removes that extra tab, and the later tabs are back at their old
    // numbers.
    tabs->insertTab(tab, new QWidget, tabs->tabText(tab));
    EditorList[static_cast<size_t>(WhichOne)] = nullptr;
    delete frame;
    theEditor = Frame(CurrentEditor);
}

void TModernEditorInput::SetTurbo(bool Value) {
    TEditorSource::SetTurbo(Value);
    theEditorHolder->SetTurbo(Value);
}

void TModernEditorInput::pgcEditorFramesChange() {
    const int32_t index = theEditorHolder->pgcEditorFrames->currentIndex();
    TModernEditorFrame* frame = Frame(index);
    const QString caption = frame ? QString::fromStdString(frame->current_filename) : QString();
    theEditorHolder->setWindowTitle(caption);
    if (theEditorHolder->Frame() != theEditorHolder) theEditorHolder->Frame()->setWindowTitle(caption);
    // A program being run reads on from its own frame whatever tab the user looks at.
    if (FCycleState != csStopped) return;
    CurrentEditor = index;
    theEditor = frame;
}

void TModernEditorInput::closeEditorClick() {
    QTabWidget* tabs = theEditorHolder->pgcEditorFrames;
    const int32_t index = tabs->currentIndex();
    if (tabs->count() < 2 || FCycleState != csStopped) return;
    TModernEditorFrame* frame = Frame(index);
    if (frame && !frame->Closing(true)) return;
    // Remembered before the page goes, so that the expanded view can be docked in whichever editor
    // is current afterwards.
    const bool hadExpanded = Expanded != nullptr && frame != nullptr && Expanded->parentWidget() == frame;
    if (hadExpanded) ReleaseExpanded();
    // Erased before removeTab, which can fire currentChanged; the handler must find list and tabs
    // agreeing on the new numbers.
    EditorList.erase(EditorList.begin() + index);
    QWidget* page = tabs->widget(index);
    tabs->removeTab(index);
    // removeTab only takes the page out of the widget and leaves deleting it to the caller.
    delete page;
    // The stored indexes no longer fit once the tabs have moved up.
    FSubTabs.clear();
    tabs->setCurrentIndex(0);
    // Called directly because setCurrentIndex sends no signal when tab 0 is already current.
    pgcEditorFramesChange();
    if (hadExpanded && theEditor) DockExpanded(theEditor);
    EnableClose();
}

void TModernEditorInput::OnEditInputChange(void* Sender) {
    QTabWidget* tabs = theEditorHolder->pgcEditorFrames;
    const int tab = tabs->indexOf(static_cast<TModernEditorFrame*>(Sender));
    // One star marks a changed page, however many edits follow. LoadFile writes the plain file
    // name again.
    if (tab >= 0 && !tabs->tabText(tab).startsWith('*')) tabs->setTabText(tab, "*" + tabs->tabText(tab));
    TEditorSource::OnEditInputChange(Sender);
}
