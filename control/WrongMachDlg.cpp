/*
 * Warns that the connected machine and the selected one differ. With a widget application
 * ShowWrongMachine builds the dialog, fills its two labels and runs it modally; otherwise it sends
 * a plain request to the dialog service. RequestFor supplies the request on both paths, so both
 * carry the same text and default result.
 */
#include "control/WrongMachDlg.h"

#include "controllers/StartForm.h"
#include "platform/app/Dialogs.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace {

vcl::TDialogRequest RequestFor(const std::string& real, const std::string& software) {
    vcl::TDialogRequest request;
    request.Kind = vcl::TDialogKind::Message;
    request.Caption = "Machine mis-match error";
    request.Text = "Connected machine: " + real + "\r\nSelected machine: " + software;
    request.Type = vcl::mtWarning;
    request.Buttons = {vcl::mbOK};
    request.DefaultResult = vcl::mrOk;
    return request;
}

} // namespace

TWrongMachDlg::TWrongMachDlg(QWidget* owner) : QDialog(owner) {
    setWindowTitle("Machine mis-match error");
    auto* grid = new QGridLayout(this);
    // Labels made without a parent are adopted by the dialog when the grid takes them, so they are
    // destroyed with it.
    grid->addWidget(new QLabel("The machine connected is not the machine selected in the software."), 0, 0, 1,
                    2);
    grid->addWidget(new QLabel("Connected machine:"), 1, 0);
    RealMach = new QLabel;
    grid->addWidget(RealMach, 1, 1);
    grid->addWidget(new QLabel("Selected machine:"), 2, 0);
    SoftwareMach = new QLabel;
    grid->addWidget(SoftwareMach, 2, 1);
    auto* ok = new QPushButton("OK");
    ok->setDefault(true);
    grid->addWidget(ok, 3, 0, 1, 2, Qt::AlignCenter);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

int TWrongMachDlg::ShowModal() {
    // The label texts are read back at this moment, so both must be set before the call.
    return ShowOkDialogModal(*this,
                             RequestFor(RealMach->text().toStdString(), SoftwareMach->text().toStdString()));
}

void ShowWrongMachine(const std::string& RealMachine, const std::string& SoftwareMachine) {
    // The cast fails without an application object and under a plain QCoreApplication alike, and a
    // QDialog needs a QApplication.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        vcl::ShowDialog(RequestFor(RealMachine, SoftwareMachine));
        return;
    }
    TWrongMachDlg dlg;
    dlg.RealMach->setText(QString::fromStdString(RealMachine));
    dlg.SoftwareMach->setText(QString::fromStdString(SoftwareMachine));
    dlg.ShowModal();
}
