#include "platform/app/Dialogs.h"

#include "platform/app/Application.h"
#include "platform/app/Messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>

#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>

namespace vcl {
namespace {

// Buttons in the order the message dialog lays them out.
constexpr std::array<TMsgDlgBtn, 11> kButtonOrder{mbYes,    mbNo,  mbOK,      mbCancel,   mbAbort, mbRetry,
                                                  mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp};

struct ServiceState {
    std::mutex mutex;
    DialogResponder* responder = nullptr;
    std::vector<TDialogRequest> shown;
};

// One service per process, whichever copy of this library shows the dialog (see ProcessWideState).
ServiceState& State() {
    static ServiceState* const own = new ServiceState;
    return *static_cast<ServiceState*>(ProcessWideState("cutvane.dialogService", own));
}

const char* ButtonCaption(TMsgDlgBtn b) {
    switch (b) {
    case mbYes:
        return "&Yes";
    case mbNo:
        return "&No";
    case mbOK:
        return "OK";
    case mbCancel:
        return "Cancel";
    case mbAbort:
        return "&Abort";
    case mbRetry:
        return "&Retry";
    case mbIgnore:
        return "&Ignore";
    case mbAll:
        return "&All";
    case mbNoToAll:
        return "N&o to All";
    case mbYesToAll:
        return "Yes to &All";
    case mbHelp:
        return "&Help";
    }
    return "";
}

const char* TypeCaption(TMsgDlgType type) {
    switch (type) {
    case mtWarning:
        return "Warning";
    case mtError:
        return "Error";
    case mtInformation:
        return "Information";
    case mtConfirmation:
        return "Confirm";
    case mtCustom:
        break;
    }
    return "";
}

int DefaultResultOf(TMsgDlgButtons buttons) {
    for (TMsgDlgBtn b : {mbOK, mbYes, mbRetry})
        if (buttons.Contains(b)) return ModalResultOf(b);
    for (TMsgDlgBtn b : kButtonOrder)
        if (buttons.Contains(b) && b != mbHelp) return ModalResultOf(b);
    return mrNone;
}

// The message dialog lays out lines with "\n"; the program's texts break lines with "\r" or "\r\n".
QString DisplayText(const std::string& text) {
    QString s = QString::fromStdString(text);
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

QMessageBox::Icon IconOf(TMsgDlgType type) {
    switch (type) {
    case mtWarning:
        return QMessageBox::Warning;
    case mtError:
        return QMessageBox::Critical;
    case mtInformation:
        return QMessageBox::Information;
    case mtConfirmation:
        return QMessageBox::Question;
    case mtCustom:
        break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::ButtonRole RoleOf(TMsgDlgBtn b) {
    switch (b) {
    case mbYes:
    case mbYesToAll:
        return QMessageBox::YesRole;
    case mbNo:
    case mbNoToAll:
        return QMessageBox::NoRole;
    case mbOK:
    case mbAll:
    case mbRetry:
        return QMessageBox::AcceptRole;
    case mbCancel:
    case mbAbort:
        return QMessageBox::RejectRole;
    case mbIgnore:
        return QMessageBox::DestructiveRole;
    case mbHelp:
        return QMessageBox::HelpRole;
    }
    return QMessageBox::ActionRole;
}

TDialogAnswer ShowRealMessage(const TDialogRequest& r) {
    QMessageBox box(IconOf(r.Type), QString::fromStdString(r.Caption), DisplayText(r.Text),
                    QMessageBox::NoButton, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    const int cancelResult = CancelResultOf(r.Buttons);
    std::map<QAbstractButton*, TMsgDlgBtn> buttons;
    for (TMsgDlgBtn b : kButtonOrder) {
        if (!r.Buttons.Contains(b)) continue;
        QPushButton* button = box.addButton(QString::fromUtf8(ButtonCaption(b)), RoleOf(b));
        buttons[button] = b;
        if (b != mbHelp && ModalResultOf(b) == r.DefaultResult) box.setDefaultButton(button);
        if (b != mbHelp && ModalResultOf(b) == cancelResult) box.setEscapeButton(button);
    }
    if (!r.CheckText.empty()) box.setCheckBox(new QCheckBox(QString::fromStdString(r.CheckText)));
    const auto answer = [&](int result) {
        TDialogAnswer a = AnswerWith(result);
        a.Checked = box.checkBox() != nullptr && box.checkBox()->isChecked();
        return a;
    };
    // Help shows the context help and leaves the question open.
    for (;;) {
        box.exec();
        auto it = buttons.find(box.clickedButton());
        if (it == buttons.end()) return answer(cancelResult);
        if (it->second != mbHelp) return answer(ModalResultOf(it->second));
        Application.HelpContext(r.HelpCtx);
    }
}

TDialogAnswer ShowRealInput(const TDialogRequest& r) {
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setWindowTitle(QString::fromStdString(r.Caption));
    dialog.setLabelText(DisplayText(r.Text));
    dialog.setTextValue(QString::fromStdString(r.Value));
    if (dialog.exec() != QDialog::Accepted) return CancelAnswerFor(r);
    return AnswerWith(mrOk, dialog.textValue().toStdString());
}

// "Name|*.a;*.b" as Qt name filters "Name (*.a *.A *.b *.B)". A name that already ends with its own
// pattern list in brackets (the usual "Text (*.txt)") keeps it, with the case variants added.
QStringList QtNameFilters(const std::vector<TFileFilter>& filters) {
    QStringList result;
    for (const TFileFilter& f : filters) {
        QStringList patterns;
        for (const std::string& p : f.Patterns) {
            // "*.*" means every file on Windows, extension or not; Qt would hide names without a dot.
            const QString q = p == "*.*" ? QStringLiteral("*") : QString::fromStdString(p);
            for (const QString& v : {q, q.toLower(), q.toUpper()})
                if (!patterns.contains(v)) patterns << v;
        }
        QString name = QString::fromStdString(f.Name);
        const qsizetype bracket = name.lastIndexOf(QLatin1Char('('));
        if (bracket > 0 && name.endsWith(QLatin1Char(')'))) name = name.left(bracket).trimmed();
        result << name + QLatin1String(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return result;
}

TDialogAnswer ShowRealChooser(const TDialogRequest& r) {
    QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(r.Text));
    dialog.setWindowModality(Qt::ApplicationModal);
    if (r.Prepare) r.Prepare(dialog);
    const std::filesystem::path preset(r.Value);
    QString dir = QString::fromStdString(r.InitialDir);
    if (dir.isEmpty() && preset.has_parent_path())
        dir = QString::fromStdString(preset.parent_path().string());
    if (!dir.isEmpty()) dialog.setDirectory(dir);
    if (r.Kind == TDialogKind::Folder) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        if (!r.Value.empty()) dialog.setDirectory(QString::fromStdString(r.Value));
    } else {
        const QStringList filters = QtNameFilters(ParseFilter(r.Filter));
        if (!filters.isEmpty()) {
            dialog.setNameFilters(filters);
            const int index = std::clamp(r.FilterIndex, 1, static_cast<int>(filters.size()));
            dialog.selectNameFilter(filters[index - 1]);
        }
        if (!r.DefaultExt.empty()) dialog.setDefaultSuffix(QString::fromStdString(r.DefaultExt));
        if (r.Kind == TDialogKind::SaveFile) {
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
            dialog.setOption(QFileDialog::DontConfirmOverwrite, !r.Options.Contains(ofOverwritePrompt));
        } else {
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            dialog.setFileMode(r.Options.Contains(ofAllowMultiSelect) ? QFileDialog::ExistingFiles
                               : r.Options.Contains(ofFileMustExist)  ? QFileDialog::ExistingFile
                                                                      : QFileDialog::AnyFile);
        }
        if (preset.has_filename()) dialog.selectFile(QString::fromStdString(preset.filename().string()));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return CancelAnswerFor(r);
        TDialogAnswer answer = AnswerWith(mrOk);
        for (const QString& f : dialog.selectedFiles())
            answer.Files.push_back(f.toStdString());
        answer.Value = answer.Files.front();
        answer.FilterIndex =
            filters.isEmpty() ? 0 : static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
        return answer;
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return CancelAnswerFor(r);
    return AnswerWith(mrOk, dialog.selectedFiles().front().toStdString());
}

QColor QColorOf(uint32_t bgr) {
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}

uint32_t BgrOf(const QColor& c) {
    return static_cast<uint32_t>(c.red()) | static_cast<uint32_t>(c.green()) << 8 |
           static_cast<uint32_t>(c.blue()) << 16;
}

TDialogAnswer ShowRealColor(const TDialogRequest& r) {
    // The custom colours are the dialog's own process-wide set: load the caller's, read them back after.
    const int count = std::min(static_cast<int>(r.CustomColors.size()), QColorDialog::customCount());
    for (int i = 0; i < count; ++i)
        QColorDialog::setCustomColor(i, QColorOf(r.CustomColors[static_cast<size_t>(i)]));
    QColorDialog dialog(QColorOf(r.Color), QApplication::activeWindow());
    if (!r.Text.empty()) dialog.setWindowTitle(QString::fromStdString(r.Text));
    dialog.setOption(QColorDialog::DontUseNativeDialog, true);
    if (dialog.exec() != QDialog::Accepted) return CancelAnswerFor(r);
    TDialogAnswer answer;
    answer.ModalResult = mrOk;
    answer.Color = BgrOf(dialog.selectedColor());
    for (int i = 0; i < count; ++i)
        answer.CustomColors.push_back(BgrOf(QColorDialog::customColor(i)));
    return answer;
}

TDialogAnswer ShowRealFont(const TDialogRequest& r) {
    QFont preset(QString::fromStdString(r.Font.Name), r.Font.Size > 0 ? r.Font.Size : 10);
    preset.setBold(r.Font.Bold);
    preset.setItalic(r.Font.Italic);
    preset.setUnderline(r.Font.Underline);
    preset.setStrikeOut(r.Font.StrikeOut);
    QFontDialog dialog(preset, QApplication::activeWindow());
    if (!r.Text.empty()) dialog.setWindowTitle(QString::fromStdString(r.Text));
    dialog.setOption(QFontDialog::DontUseNativeDialog, true);
    if (dialog.exec() != QDialog::Accepted) return CancelAnswerFor(r);
    const QFont chosen = dialog.selectedFont();
    TDialogAnswer answer;
    answer.ModalResult = mrOk;
    answer.Font = TFontSpec{chosen.family().toStdString(),
                            chosen.pointSize(),
                            chosen.bold(),
                            chosen.italic(),
                            chosen.underline(),
                            chosen.strikeOut()};
    return answer;
}

TDialogAnswer ShowRealOnUIThread(const TDialogRequest& r) {
    switch (r.Kind) {
    case TDialogKind::Message:
        return ShowRealMessage(r);
    case TDialogKind::Input:
        return ShowRealInput(r);
    case TDialogKind::Color:
        return ShowRealColor(r);
    case TDialogKind::Font:
        return ShowRealFont(r);
    case TDialogKind::Print: // shown by the printing code's own dialog (ShowDialogWith)
        return CancelAnswerFor(r);
    default:
        return ShowRealChooser(r);
    }
}

// A program without widgets cannot ask anybody: say what would have been asked and take the answer
// that does least.
TDialogAnswer AnswerHeadless(const TDialogRequest& r) {
    std::fprintf(stderr, "%s\n", DescribeDialog(r).c_str());
    return CancelAnswerFor(r);
}

TDialogAnswer ShowReal(const TDialogRequest& r) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return AnswerHeadless(r);
    if (IsUIThread()) return ShowRealOnUIThread(r);
    TDialogAnswer answer = CancelAnswerFor(r);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { answer = ShowRealOnUIThread(r); }, Qt::BlockingQueuedConnection);
    return answer;
}

TDialogRequest MessageRequest(const std::string& caption, const std::string& msg, TMsgDlgType type,
                              TMsgDlgButtons buttons, int32_t helpCtx) {
    TDialogRequest r;
    r.Kind = TDialogKind::Message;
    r.Caption = caption;
    r.Text = msg;
    r.Type = type;
    r.Buttons = buttons.Empty() ? TMsgDlgButtons{mbOK} : buttons;
    r.DefaultResult = DefaultResultOf(r.Buttons);
    r.HelpCtx = helpCtx;
    return r;
}

std::string WithDefaultExt(std::string path, const std::string& defaultExt) {
    if (path.empty() || defaultExt.empty() || std::filesystem::path(path).has_extension()) return path;
    return path + (defaultExt.front() == '.' ? "" : ".") + defaultExt;
}

} // namespace

int ModalResultOf(TMsgDlgBtn button) {
    switch (button) {
    case mbYes:
        return mrYes;
    case mbNo:
        return mrNo;
    case mbOK:
        return mrOk;
    case mbCancel:
        return mrCancel;
    case mbAbort:
        return mrAbort;
    case mbRetry:
        return mrRetry;
    case mbIgnore:
        return mrIgnore;
    case mbAll:
        return mrAll;
    case mbNoToAll:
        return mrNoToAll;
    case mbYesToAll:
        return mrYesToAll;
    case mbHelp:
        return mrNone;
    }
    return mrNone;
}

int CancelResultOf(TMsgDlgButtons buttons) {
    for (TMsgDlgBtn b : {mbCancel, mbNo, mbOK, mbAbort})
        if (buttons.Contains(b)) return ModalResultOf(b);
    return mrCancel;
}

bool ButtonsOffer(TMsgDlgButtons buttons, int modalResult) {
    for (TMsgDlgBtn b : kButtonOrder)
        if (b != mbHelp && buttons.Contains(b) && ModalResultOf(b) == modalResult) return true;
    return false;
}

int MessageDlg(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons, int32_t helpCtx) {
    const std::string caption = type == mtCustom ? Application.Title() : TypeCaption(type);
    return MessageDlgCaption(caption, msg, type, buttons, helpCtx);
}

int MessageDlgCaption(const std::string& caption, const std::string& msg, TMsgDlgType type,
                      TMsgDlgButtons buttons, int32_t helpCtx) {
    return ShowDialog(MessageRequest(caption, msg, type, buttons, helpCtx)).ModalResult;
}

int MessageDlgChecked(const std::string& caption, const std::string& msg, TMsgDlgType type,
                      TMsgDlgButtons buttons, const std::string& checkText, bool& checked) {
    TDialogRequest request = MessageRequest(caption, msg, type, buttons, 0);
    request.CheckText = checkText;
    const TDialogAnswer answer = ShowDialog(request);
    checked = answer.Checked;
    return answer.ModalResult;
}

void ShowMessage(const std::string& msg) {
    ShowDialog(MessageRequest(Application.Title(), msg, mtCustom, {mbOK}, 0));
}

int MessageBox(const std::string& text, const std::string& caption, uint32_t flags) {
    // The button sets of the low nibble, in the order the box shows them (MB_DEFBUTTONn counts in it).
    static const std::array<std::vector<TMsgDlgBtn>, 6> kSets{{{mbOK},
                                                               {mbOK, mbCancel},
                                                               {mbAbort, mbRetry, mbIgnore},
                                                               {mbYes, mbNo, mbCancel},
                                                               {mbYes, mbNo},
                                                               {mbRetry, mbCancel}}};
    const uint32_t setIndex = flags & 0x0F;
    const std::vector<TMsgDlgBtn>& set = kSets[setIndex < kSets.size() ? setIndex : 0];
    TMsgDlgButtons buttons;
    for (TMsgDlgBtn b : set)
        buttons = buttons + b;
    TMsgDlgType type = mtCustom;
    switch (flags & 0xF0) {
    case MB_ICONHAND:
        type = mtError;
        break;
    case MB_ICONQUESTION:
        type = mtConfirmation;
        break;
    case MB_ICONEXCLAMATION:
        type = mtWarning;
        break;
    case MB_ICONASTERISK:
        type = mtInformation;
        break;
    default:
        break;
    }
    TDialogRequest r = MessageRequest(caption.empty() ? "Error" : caption, text, type, buttons, 0);
    const size_t defaultIndex = (flags >> 8) & 0x0F;
    r.DefaultResult = ModalResultOf(set[defaultIndex < set.size() ? defaultIndex : 0]);
    return ShowDialog(r).ModalResult;
}

bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
    TDialogRequest r;
    r.Kind = TDialogKind::Input;
    r.Caption = caption;
    r.Text = prompt;
    r.Value = value;
    const TDialogAnswer answer = ShowDialog(r);
    if (!answer.Accepted()) return false;
    value = answer.Value;
    return true;
}

std::string InputBox(const std::string& caption, const std::string& prompt, const std::string& defaultValue) {
    std::string value = defaultValue;
    return InputQuery(caption, prompt, value) ? value : defaultValue;
}

std::vector<TFileFilter> ParseFilter(const std::string& filter) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= filter.size() && !filter.empty()) {
        const size_t bar = filter.find('|', start);
        parts.push_back(filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    std::vector<TFileFilter> result;
    for (size_t i = 0; i < parts.size(); i += 2) {
        TFileFilter f;
        f.Name = parts[i];
        const std::string patterns = i + 1 < parts.size() ? parts[i + 1] : std::string("*");
        size_t p = 0;
        while (p <= patterns.size()) {
            const size_t semi = patterns.find(';', p);
            std::string one = patterns.substr(p, semi == std::string::npos ? std::string::npos : semi - p);
            const size_t first = one.find_first_not_of(' ');
            const size_t last = one.find_last_not_of(' ');
            if (first != std::string::npos) f.Patterns.push_back(one.substr(first, last - first + 1));
            if (semi == std::string::npos) break;
            p = semi + 1;
        }
        if (f.Patterns.empty()) f.Patterns.push_back("*");
        if (!f.Name.empty() || i + 1 < parts.size()) result.push_back(std::move(f));
    }
    return result;
}

bool TOpenDialog::Execute() {
    return ExecuteAs(false);
}

bool TSaveDialog::Execute() {
    return ExecuteAs(true);
}

void AddChooserPane(QFileDialog& dialog, QWidget* pane) {
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(pane, 0, grid->columnCount(), grid->rowCount(), 1);
    else if (dialog.layout() != nullptr)
        dialog.layout()->addWidget(pane);
}

bool TOpenDialog::ExecuteAs(bool save) {
    TDialogRequest r;
    r.Kind = save ? TDialogKind::SaveFile : TDialogKind::OpenFile;
    r.Caption = Title;
    r.Text = Title;
    r.Value = FileName;
    r.Filter = Filter;
    r.FilterIndex = FilterIndex;
    r.InitialDir = InitialDir;
    r.DefaultExt = DefaultExt;
    r.Options = Options;
    r.Prepare = [this](QFileDialog& dialog) { DoShow(dialog); };
    const TDialogAnswer answer = ShowDialog(r);
    if (!answer.Accepted()) return false;
    FileName = WithDefaultExt(answer.Value, DefaultExt);
    Files.clear();
    if (answer.Files.empty())
        Files.push_back(FileName);
    else
        for (const std::string& f : answer.Files)
            Files.push_back(WithDefaultExt(f, DefaultExt));
    if (answer.FilterIndex > 0) FilterIndex = answer.FilterIndex;
    return true;
}

bool PromptForFileName(std::string& fileName, const std::string& filter, const std::string& defaultExt,
                       const std::string& title, const std::string& initialDir, bool saveDialog) {
    TSaveDialog saver;
    TOpenDialog opener;
    TOpenDialog& dialog = saveDialog ? saver : opener;
    dialog.Title = title;
    dialog.Filter = filter;
    dialog.DefaultExt = defaultExt;
    dialog.InitialDir = initialDir;
    dialog.FileName = fileName;
    if (saveDialog) dialog.Options.Include(ofOverwritePrompt);
    if (!dialog.Execute()) return false;
    fileName = dialog.FileName;
    return true;
}

bool SelectDirectory(const std::string& caption, const std::string& root, std::string& directory) {
    TDialogRequest r;
    r.Kind = TDialogKind::Folder;
    r.Caption = caption;
    r.Text = caption;
    r.InitialDir = root;
    r.Value = directory.empty() ? root : directory;
    const TDialogAnswer answer = ShowDialog(r);
    if (!answer.Accepted()) return false;
    directory = answer.Value;
    return true;
}

bool ChooseColor(uint32_t& color, std::array<uint32_t, 16>* custom, const std::string& title) {
    TDialogRequest r;
    r.Kind = TDialogKind::Color;
    r.Caption = title;
    r.Text = title;
    r.Color = color;
    if (custom) r.CustomColors.assign(custom->begin(), custom->end());
    const TDialogAnswer answer = ShowDialog(r);
    if (!answer.Accepted()) return false;
    color = answer.Color;
    if (custom)
        for (size_t i = 0; i < answer.CustomColors.size() && i < custom->size(); ++i)
            (*custom)[i] = answer.CustomColors[i];
    return true;
}

bool ChooseFont(TFontSpec& font, const std::string& title) {
    TDialogRequest r;
    r.Kind = TDialogKind::Font;
    r.Caption = title;
    r.Text = title;
    r.Font = font;
    const TDialogAnswer answer = ShowDialog(r);
    if (!answer.Accepted()) return false;
    font = answer.Font;
    return true;
}

DialogResponder* SetDialogResponder(DialogResponder* responder) {
    ServiceState& s = State();
    std::lock_guard lock(s.mutex);
    DialogResponder* previous = s.responder;
    s.responder = responder;
    return previous;
}

DialogResponder* GetDialogResponder() {
    ServiceState& s = State();
    std::lock_guard lock(s.mutex);
    return s.responder;
}

TDialogAnswer ShowDialog(const TDialogRequest& request) {
    return ShowDialogWith(request, {});
}

TDialogAnswer ShowDialogWith(const TDialogRequest& request,
                             const std::function<TDialogAnswer(const TDialogRequest&)>& real) {
    {
        ServiceState& s = State();
        std::lock_guard lock(s.mutex);
        // A long run that shows a message for every faulty line must not keep them all.
        if (s.shown.size() >= MaxShownDialogs)
            s.shown.erase(s.shown.begin(), s.shown.begin() + MaxShownDialogs / 2);
        s.shown.push_back(request);
    }
    if (DialogResponder* responder = GetDialogResponder())
        if (std::optional<TDialogAnswer> answer = responder->Respond(request)) return *answer;
    if (!real) return ShowReal(request);
    if (IsUIThread()) return real(request);
    TDialogAnswer answer = CancelAnswerFor(request);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { answer = real(request); }, Qt::BlockingQueuedConnection);
    return answer;
}

TDialogAnswer AnswerWith(int modalResult, std::string value) {
    TDialogAnswer answer;
    answer.ModalResult = modalResult;
    answer.Value = std::move(value);
    return answer;
}

TDialogAnswer CancelAnswerFor(const TDialogRequest& request) {
    TDialogAnswer answer;
    answer.ModalResult = request.Kind == TDialogKind::Message ? CancelResultOf(request.Buttons) : mrCancel;
    return answer;
}

std::vector<TDialogRequest> ShownDialogs() {
    ServiceState& s = State();
    std::lock_guard lock(s.mutex);
    return s.shown;
}

void ClearShownDialogs() {
    ServiceState& s = State();
    std::lock_guard lock(s.mutex);
    s.shown.clear();
}

bool DialogWasShown(const std::string& fragment) {
    for (const TDialogRequest& r : ShownDialogs())
        if (r.Text.find(fragment) != std::string::npos || r.Caption.find(fragment) != std::string::npos)
            return true;
    return false;
}

std::string DescribeDialog(const TDialogRequest& r) {
    std::string text = std::string(DialogKindName(r.Kind)) + " dialog";
    if (!r.Caption.empty()) text += " \"" + r.Caption + "\"";
    text += ": \"" + r.Text + "\"";
    if (r.Kind == TDialogKind::Message) {
        std::string names;
        for (TMsgDlgBtn b : kButtonOrder) {
            if (!r.Buttons.Contains(b)) continue;
            std::string caption = ButtonCaption(b);
            std::erase(caption, '&');
            names += (names.empty() ? "" : ", ") + caption;
        }
        text += " [" + names + "]";
    } else if (!r.Value.empty()) {
        text += " (preset \"" + r.Value + "\")";
    }
    return text;
}

const char* DialogKindName(TDialogKind kind) {
    switch (kind) {
    case TDialogKind::Message:
        return "message";
    case TDialogKind::Input:
        return "input";
    case TDialogKind::OpenFile:
        return "open file";
    case TDialogKind::SaveFile:
        return "save file";
    case TDialogKind::Folder:
        return "folder";
    case TDialogKind::Color:
        return "colour";
    case TDialogKind::Font:
        return "font";
    case TDialogKind::Print:
        return "print";
    }
    return "";
}

} // namespace vcl
