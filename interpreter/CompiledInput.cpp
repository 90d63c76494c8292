/*
 * Replays fixed-size block records from a binary file and shows the progress in a small optional
 * window. LoadFile opens the stream and notes the file size; GetNextBlock then reads one record
 * per call and advances the byte position, on which both GetInputPos and the progress bar depend.
 * Rewind takes stream, position and line count back to the start together.
 */
#include "interpreter/CompiledInput.h"

#include "core/DOpenPicDlg.h"
#include "core/NetUtils.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/ChildWindows.h"
#include "platform/win/WinPaths.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <filesystem>

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 65;
constexpr int kFirstPanelWidth = 150;

// Qt cannot build a QWidget without a QApplication; under a bare QCoreApplication, or none, the
// cast gives null and no form is made.
bool HaveWidgets() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

} // namespace

// ---- TCompiledInputForm ------------------------------------------------------------------------

TCompiledInputForm::TCompiledInputForm(QWidget* owner) {
    setObjectName(QStringLiteral("CompiledInputForm"));
    setFixedSize(kWidth, kHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    progBar = new QProgressBar(this);
    progBar->setObjectName(QStringLiteral("progBar"));
    progBar->setRange(0, 100);
    progBar->setValue(0);
    progBar->setTextVisible(false);
    layout->addWidget(progBar, 1);
    LineStatus = new QStatusBar(this);
    LineStatus->setObjectName(QStringLiteral("LineStatus"));
    LineStatus->setSizeGripEnabled(false);
    Panel0 = new QLabel(LineStatus);
    Panel0->setFixedWidth(kFirstPanelWidth);
    Panel1 = new QLabel(LineStatus);
    LineStatus->addWidget(Panel0);
    LineStatus->addWidget(Panel1, 1);
    layout->addWidget(LineStatus);

    FFrame = PlaceChildWindow(this, owner);
    SetCaption("Compiled Input");
    FFrame->show();
    show();
}

void TCompiledInputForm::SetCaption(const std::string& caption) {
    SetChildWindowCaption(this, FFrame, QString::fromStdString(caption));
}

void TCompiledInputForm::Release() {
    // An MDI frame takes the form inside it along; otherwise FFrame is the form itself and this
    // amounts to "delete this". Either way no member may be touched afterwards.
    delete FFrame;
}

// ---- TCompiledInput ----------------------------------------------------------------------------

TCompiledInput::TCompiledInput(QWidget* AOwner) : TBasicInput(AOwner) {
    if (HaveWidgets()) theForm = new TCompiledInputForm(AOwner);
    isVisible = theForm != nullptr;
}

TCompiledInput::~TCompiledInput() {
    inStream.reset();
    if (theForm) theForm->Release();
}

bool TCompiledInput::LoadFile(std::string& CNCFileName) {
    if (!ChooseFileWhenNoName(CNCFileName, "XNC", "Open Compiled File")) return false;
    const std::string path = win::ResolvePath(CNCFileName);
    if (vcl::UpperCase(vcl::ExtractFileExt(path)) != ".XNC") return false;

    // From here the former file is given up: a failure below leaves no input open, while a false
    // return above leaves the old one in place.
    inStream.reset();
    FFileSize = FPosition = 0;
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error) return false;
    auto stream = std::make_unique<std::ifstream>(path, std::ios::binary);
    if (!stream->is_open()) return false;
    inStream = std::move(stream);
    FFileSize = size;
    FFileName = path;
    if (theForm) {
        theForm->progBar->setMaximum(static_cast<int>(std::min<uint64_t>(FFileSize, INT_MAX)));
        theForm->SetCaption("Compiled Input - " + path);
    }
    ShowProgress(0);
    currentLineNumber = 0;
    return true;
}

void TCompiledInput::Rewind() {
    if (inStream) {
        // A read past the end leaves failbit set, and seekg would then fail, so the flags are
        // cleared first.
        inStream->clear();
        inStream->seekg(0);
    }
    FPosition = 0;
    ShowProgress(0);
    currentLineNumber = 0;
    ShowLineNumber();
}

bool TCompiledInput::GetNextBlock(TCNC_dataF& theBlock) {
    if (!inStream) {
        theBlock.G = EndOfFile;
        return false;
    }
    TCNC_dataF::Bytes bytes{};
    inStream->read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const auto got = static_cast<uint64_t>(std::max<std::streamsize>(inStream->gcount(), 0));
    FPosition = std::min(FPosition + got, FFileSize);
    // With 120-byte records, a 300-byte file gives two blocks; the third read gets 60 bytes, moves
    // the position to 300 and changes only G in the caller's block.
    if (got == bytes.size())
        theBlock = TCNC_dataF::FromBytes(bytes);
    else
        theBlock.G = EndOfFile; // the end, or a damaged last record whose words cannot be trusted
    ShowProgress(FPosition);
    ++currentLineNumber;
    ShowLineNumber();
    return true;
}

TInputPos TCompiledInput::GetInputPos() {
    if (!inStream) return csBegin;
    // The end is tested first, so an empty open file gives csEnd although its position is 0. After
    // the last full record csEnd already holds, one call before the G -101 block.
    if (FPosition >= FFileSize) return csEnd;
    return FPosition == 0 ? csBegin : csMiddle;
}

void TCompiledInput::ShowLineNumber() {
    FLineStatusText = "Current Line = " + vcl::IntToStr(currentLineNumber);
    if (theForm) theForm->Panel0->setText(QString::fromStdString(FLineStatusText));
}

void TCompiledInput::ShowProgress(uint64_t Position) {
    // Clamped like the bar's maximum because QProgressBar counts in int; beyond INT_MAX bytes the
    // bar stays full.
    if (theForm) theForm->progBar->setValue(static_cast<int>(std::min<uint64_t>(Position, INT_MAX)));
}
