/*
 * Tells the user that no connection to the machine came up, with one check list for serial or USB
 * links and another for Ethernet. ShowConnectionProblem picks the list and, when a QApplication
 * runs, builds the matching form on the stack; without one it hands the same request to the dialog
 * service and makes no widget. A form's ShowModal turns its list into a request and passes it on
 * through ShowOkDialogModal, where the service decides whether the window really runs.
 */
#include "controllers/StartForm.h"

#include "platform/app/Dialogs.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr const char* kCaption = "Machine Connection Problem";
constexpr const char* kHeadline = "Could not connect to Machine !";

// Each entry gets its own CR LF, the last one included, so "A" and "B" become "A\r\nB\r\n" and an
// empty entry stays visible as a blank line.
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

// Both the windowed and the windowless path build their request here, so a responder sees the same
// text, type and button in either case.
vcl::TDialogRequest RequestFor(const std::vector<std::string>& lines) {
    vcl::TDialogRequest request;
    request.Kind = vcl::TDialogKind::Message;
    request.Caption = kCaption;
    request.Text = std::string(kHeadline) + "\r\n" + Joined(lines);
    request.Type = vcl::mtError;
    request.Buttons = {vcl::mbOK};
    request.DefaultResult = vcl::mrOk;
    request.HelpCtx = 3090;
    return request;
}

} // namespace

TConnectionProblemDlg::TConnectionProblemDlg(const std::vector<std::string>& Lines, QWidget* owner)
    : QDialog(owner) {
    setWindowTitle(kCaption);
    // CustomizeWindowHint drops the default title bar buttons and only the title is asked for
    // again, so the frame has no close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Widgets made without a parent pass to the dialog when they are added to its layouts, and are
    // deleted with it.
    auto* top = new QWidget;
    top->setAutoFillBackground(true);
    top->setStyleSheet("background-color: black;");
    top->setFixedHeight(209);
    auto* topLayout = new QVBoxLayout(top);
    topLayout->addStretch();
    Caption = new QLabel(kHeadline);
    Caption->setAlignment(Qt::AlignCenter);
    Caption->setStyleSheet("color: red; font-weight: bold;");
    topLayout->addWidget(Caption);
    layout->addWidget(top);
    Memo = new QPlainTextEdit;
    Memo->setReadOnly(true);
    Memo->setFrameShape(QFrame::NoFrame);
    Memo->setStyleSheet("background-color: white;");
    for (const std::string& line : Lines)
        Memo->appendPlainText(QString::fromStdString(line));
    // Stretch 1 gives the memo the height that is left: 445 less the 209 of the black band and
    // less the button row.
    layout->addWidget(Memo, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    OKBtn = new QPushButton("OK");
    OKBtn->setDefault(true);
    bottom->addWidget(OKBtn);
    bottom->addStretch();
    layout->addLayout(bottom);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    resize(618, 445);
}

std::string TConnectionProblemDlg::Text() const {
    return Memo->toPlainText().toStdString();
}

int TConnectionProblemDlg::ShowModal() {
    std::vector<std::string> lines;
    // The memo holds one paragraph per entry and toPlainText joins them with '\n', so the split
    // gives the entries back, empty ones too.
    for (const QString& line : Memo->toPlainText().split('\n'))
        lines.push_back(line.toStdString());
    return ShowOkDialogModal(*this, RequestFor(lines));
}

int ShowOkDialogModal(QDialog& Dialog, const vcl::TDialogRequest& Request) {
    return vcl::ShowDialogWith(Request,
                               [&Dialog](const vcl::TDialogRequest&) {
                                   vcl::TDialogAnswer answer;
                                   // The result of exec is dropped, so leaving with Escape also
                                   // reports mrOk.
                                   Dialog.exec();
                                   // Only OK closes it; closing the frame counts as OK too.
                                   answer.ModalResult = vcl::mrOk;
                                   return answer;
                               })
        .ModalResult;
}

TStartForm::TStartForm(QWidget* owner) : TConnectionProblemDlg(Lines(), owner) {}

// Static, because the constructor needs the list before its base class exists and
// ShowConnectionProblem needs it without a form.
const std::vector<std::string>& TStartForm::Lines() {
    static const std::vector<std::string> lines = {
        "Check that the RS232 or USB cable is properly connected.",
        "Check that the machine is powered on.",
        "Check that you have the correct machine type selected.",
        "",
        "If these are OK, then here are some of the more common ",
        "cause of connection problems:",
        "1. A fuse has blown inside the electrical compartment",
        "2. Loose or damaged RS232/USB connectors",
        "3. Other software is using the RS232 serial port (eg Roland Modela)",
        "4. USB device drivers not installed properly",
        "5. Laptop or USB to Serial adaptors often struggle to make an RS232 ",
        "connection to the machine - try a desktop PC with a genuine serial port",
        "6. Check the COM port in Windows device manager for hardware ",
        "issues"};
    return lines;
}

TStartFormTrio::TStartFormTrio(QWidget* owner) : TConnectionProblemDlg(Lines(), owner) {}

const std::vector<std::string>& TStartFormTrio::Lines() {
    static const std::vector<std::string> lines = {
        "Check that the ethernet cable is properly connected.", "Check that the machine is powered on.",
        "Check that the ethernet port is correctly configured using the configuration software.",
        "Check that you have the correct machine type selected."};
    return lines;
}

void ShowConnectionProblem(bool Trio) {
    // The cast gives null both for no application object and for a plain QCoreApplication; a
    // QWidget can be created in neither case.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        vcl::ShowDialog(RequestFor(Trio ? TStartFormTrio::Lines() : TStartForm::Lines()));
        return;
    }
    if (Trio) {
        TStartFormTrio form;
        form.ShowModal();
    } else {
        TStartForm form;
        form.ShowModal();
    }
}
