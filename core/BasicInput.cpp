/*
 * Supplies the neutral behaviour of a program source that holds no program, plus the open-dialog
 * and expanded-code services its subclasses share. Reading operations answer with failure or end
 * values such as -1, false or empty text, so a subclass overrides what it can really deliver. The
 * filter methods keep two things in step: the dialog's filter text and ExtentList, which the
 * extension lookups search. ChooseFileWhenNoName then runs that same dialog when a load request
 * names no file.
 */
#include "core/BasicInput.h"

#include "core/DOpenPicDlg.h"
#include "core/Expanded.h"
#include "core/NetUtils.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/Strings.h"
#include "platform/win/WinPaths.h"

#include <QFrame>
#include <QLabel>
#include <QString>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The Code panel shows its text in a label of its own, made on first use.
QLabel* CodeLabel(QFrame& code) {
    // Looks for the label by its object name among direct children, so later calls reuse the first
    // label instead of stacking new ones.
    if (auto* label = code.findChild<QLabel*>(QStringLiteral("CodeText"), Qt::FindDirectChildrenOnly))
        return label;
    auto* label = new QLabel(&code);
    label->setObjectName(QStringLiteral("CodeText"));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Plain text keeps characters such as < in a program from being read as markup.
    label->setTextFormat(Qt::PlainText);
    auto* layout = code.layout();
    // A widget holds one layout at a time, so an existing one is reused; the frame owns label and
    // layout.
    if (!layout) layout = new QVBoxLayout(&code);
    layout->addWidget(label);
    return label;
}

} // namespace

TBasicInput::TBasicInput(QWidget* AOwner) : OpenDialog(std::make_unique<TDOpenPictureDialog>()) {
    (void)AOwner; // the dialog service parents its choosers itself
    canSave = false;
    OpenDialog->Filter = "Fanuc Mill File (*.fnc)|*.fnc|All Files (*.*)|*.*";
    OpenDialog->DefaultExt = "fnc";
    OpenDialog->Title = "Open Fanuc Mill File";
}

TBasicInput::~TBasicInput() = default;

void TBasicInput::SetOnHilite(TLineNotify Proc) {
    FOnHilite = std::move(Proc);
}
void TBasicInput::SetCycleState(TCycleState State) {
    FCycleState = State;
}
void TBasicInput::SetLineSelectChanged(TLineNotify Proc) {
    FLineSelectChanged = std::move(Proc);
}
int32_t TBasicInput::GetCurrentLine() {
    return 0;
}
int32_t TBasicInput::GetActiveEditor() {
    return 0;
}
void TBasicInput::New() {}
bool TBasicInput::LoadFile(std::string& FileName) {
    (void)FileName;
    return false;
}
void TBasicInput::Save() {}
std::string TBasicInput::SaveAs() {
    return {};
}
void TBasicInput::Rewind() {}

int32_t TBasicInput::GetNextLine(std::string& Line, int32_t& LineNumber, int32_t& InputSource) {
    (void)Line;
    (void)LineNumber;
    (void)InputSource;
    // -1 tells the reader that the main program has ended, so a source without lines ends a run at
    // once.
    return -1;
}

void TBasicInput::SetNextLine(int32_t LineIndex) {
    (void)LineIndex;
}

bool TBasicInput::GetNextBlock(TCNC_dataF& Block) {
    (void)Block;
    return false;
}

int32_t TBasicInput::GetLineContaining(const std::string& Text) {
    (void)Text;
    return -1;
}

std::string TBasicInput::GetLineNumber(int32_t Number) {
    (void)Number;
    return {};
}

TInputPos TBasicInput::GetInputPos() {
    return csBegin;
}

void TBasicInput::ShowChar(int32_t CharIndex, int32_t InputSource) {
    (void)CharIndex;
    (void)InputSource;
}

void TBasicInput::ShowLine(int32_t LineIndex) {
    (void)LineIndex;
}

void TBasicInput::ShowInput(bool Show) {
    // Showing is left to the subclasses; hiding must also take down the expanded-code window.
    if (!Show) HideExpanded();
}

void TBasicInput::ShowExpanded(const std::string& Text) {
    if (!Expanded) return;
    if (Expanded->Code) CodeLabel(*Expanded->Code)->setText(QString::fromStdString(Text));
    Expanded->show();
}

void TBasicInput::HideExpanded() {
    if (Expanded) Expanded->hide();
}

bool TBasicInput::ShowSubProgram(int32_t InputSource) {
    (void)InputSource;
    return false;
}

void TBasicInput::HideSubProgram(int32_t WhichOne) {
    (void)WhichOne;
}
void TBasicInput::DecrementInput() {}
void TBasicInput::SetEditorInput(int32_t WhichEditor) {
    (void)WhichEditor;
}
void TBasicInput::ResetSubProg(int32_t InputSource) {
    (void)InputSource;
}

// ---- Filter ------------------------------------------------------------------------------------

void TBasicInput::CreateFilter(const std::vector<TInputs>& Inputs) {
    std::string filter;
    ExtentList.clear();
    FilterCount = 0;
    for (TInputs input : Inputs) {
        // Values outside the enumeration would index past the extension tables.
        if (input < 0 || input >= TInputsCount) continue;
        const std::string extent = InputExtent[input];
        const std::string name = InputExtentName[input];
        // Testing ExtentList while it is being filled drops duplicates: two inputs sharing one
        // extension give one entry, and FilterCount rises once.
        if (extent.empty() || name.empty() || InExtentList(extent)) continue;
        filter += name + " (*." + vcl::LowerCase(extent) + ")|*." + vcl::UpperCase(extent) + "|";
        ExtentList.push_back(extent);
        ++FilterCount;
    }
    OpenDialog->Filter = filter;
}

int32_t TBasicInput::AddFilter(const std::string& ExtentName, const std::vector<std::string>& Extents) {
    std::string patterns;
    // Extents fnc and nc become "*.fnc;*.nc", one entry that covers both. They join ExtentList
    // without a duplicate test.
    for (const std::string& extent : Extents) {
        if (!patterns.empty()) patterns += ";";
        patterns += "*." + extent;
        ExtentList.push_back(extent);
    }
    if (patterns.empty()) return 0;
    OpenDialog->Filter +=
        ExtentName + " (" + vcl::LowerCase(patterns) + ")|" + vcl::UpperCase(patterns) + "|";
    // Filter indexes count from 1, so the new total is also the new entry's index: after three
    // entries from CreateFilter this answers 4.
    return ++FilterCount;
}

std::string TBasicInput::GetFilter() const {
    return OpenDialog->Filter;
}
void TBasicInput::SetFilter(const std::string& Value) {
    // Replaces the text alone; ExtentList and FilterCount stay, so a caller carrying a filter over
    // must set the list as well.
    OpenDialog->Filter = Value;
}
int32_t TBasicInput::GetFilterIndex() const {
    return OpenDialog->FilterIndex;
}
void TBasicInput::SetFilterIndex(int32_t Value) {
    OpenDialog->FilterIndex = Value;
}

bool TBasicInput::MatchExtent(const std::string& Extent, const std::string& Default) const {
    if (Extent.empty()) return false;
    const std::string wanted = vcl::UpperCase(Extent);
    const std::string own = vcl::UpperCase(Default);
    // Extent has its dot, the list and Default do not. With fnc and xnc listed and Default fnc,
    // ".xnc" matches, while ".fnc" is refused as the source's own type.
    return std::any_of(ExtentList.begin(), ExtentList.end(), [&](const std::string& entry) {
        const std::string listed = vcl::UpperCase(entry);
        return listed != own && wanted == "." + listed;
    });
}

bool TBasicInput::InExtentList(const std::string& Extent) const {
    return std::any_of(ExtentList.begin(), ExtentList.end(),
                       [&](const std::string& entry) { return vcl::SameText(entry, Extent); });
}

bool TBasicInput::ChooseFileWhenNoName(std::string& FileName, const std::string& DefaultExt,
                                       const std::string& Title) {
    // The path is converted first so that the name and folder are split on one kind of separator.
    const std::string posix = win::ToPosixText(FileName);
    if (!vcl::ExtractFileName(posix).empty()) return true;
    // A folder in FileName wins; otherwise the dialog keeps its earlier folder, and the default
    // path serves only when there is none.
    if (!vcl::ExtractFilePath(posix).empty()) OpenDialog->InitialDir = vcl::ExtractFilePath(posix);
    if (OpenDialog->InitialDir.empty() && NetUtil != nullptr) OpenDialog->InitialDir = NetUtil->DefaultPath();
    OpenDialog->DefaultExt = DefaultExt;
    OpenDialog->Options = {vcl::ofHideReadOnly, vcl::ofShareAware};
    OpenDialog->Title = Title;
    // On cancel FileName stays as the caller gave it.
    if (!OpenDialog->Execute()) return false;
    FileName = OpenDialog->FileName;
    return true;
}
