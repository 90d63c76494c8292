/*
 * Builds and runs a modal error box with a main message and a detail text that the Details button
 * folds out. ShowModal describes the box in a request and hands it to ShowDialogWith together with
 * a callback that runs this dialog and translates its result. Each showing passes through
 * showEvent, which fits the detail panel to its text before the window is measured and centred, so
 * the label texts must be set before ShowModal.
 */
#include "core/MachProbDlg.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

#include "platform/app/Dialogs.h"

TMachProbDlg* MachProbDlg = nullptr;

TMachProbDlg::TMachProbDlg(QWidget* owner)
    : QDialog(owner,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("MachProbDlg"));
    setWindowTitle(QStringLiteral("Machine Error"));
    auto* layout = new QVBoxLayout(this);
    // The layout dictates the window size, so the box grows and shrinks by itself when DetailPanel
    // is shown or hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    BackPanel = new QWidget(this);
    BackPanel->setObjectName(QStringLiteral("BackPanel"));
    auto* back = new QHBoxLayout(BackPanel);
    Image = new QLabel(BackPanel);
    Image->setObjectName(QStringLiteral("Image"));
    Image->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
    MainError = new QLabel(BackPanel);
    MainError->setObjectName(QStringLiteral("MainError"));
    MainError->setAlignment(Qt::AlignCenter);
    MainError->setMinimumWidth(280);
    back->addWidget(Image, 0, Qt::AlignTop);
    back->addWidget(MainError, 1);
    layout->addWidget(BackPanel);

    Panel3 = new QWidget(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    auto* buttons = new QHBoxLayout(Panel3);
    Details = new QPushButton(QStringLiteral("Details >"), Panel3);
    Details->setObjectName(QStringLiteral("Details"));
    Details->setCheckable(true);
    // Push buttons in a dialog are auto-default otherwise, and Enter would press Details once it
    // had the focus instead of OK.
    Details->setAutoDefault(false);
    OKBtn = new QPushButton(QStringLiteral("OK"), Panel3);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    buttons->addWidget(Details);
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    layout->addWidget(Panel3);

    DetailPanel = new QWidget(this);
    DetailPanel->setObjectName(QStringLiteral("DetailPanel"));
    DetailPanel->setFixedHeight(kDetailPanelHeight);
    auto* detail = new QVBoxLayout(DetailPanel);
    detail->setContentsMargins(0, 0, 0, 0);
    DetailsLabel = new QLabel(DetailPanel);
    DetailsLabel->setObjectName(QStringLiteral("DetailsLabel"));
    DetailsLabel->setAlignment(Qt::AlignCenter);
    DetailsLabel->setWordWrap(true);
    detail->addWidget(DetailsLabel);
    layout->addWidget(DetailPanel);
    DetailPanel->hide();

    connect(Details, &QPushButton::toggled, this, [this] { DetailsClick(); });
    // The code given to done becomes the result of exec, which ShowModal compares with mrOk.
    connect(OKBtn, &QPushButton::clicked, this, [this] { done(vcl::mrOk); });
}

void TMachProbDlg::DetailsClick() {
    DetailPanel->setVisible(Details->isChecked());
}

void TMachProbDlg::FormShow() {
    // "\r\n" stands first in the pattern so that it counts as one break and not two. Three lines
    // at a font height of 16 need 48 pixels; the panel is only made taller, never lower.
    const qsizetype lines =
        DetailsLabel->text().split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))).size();
    const int needed = DetailsLabel->fontMetrics().height() * static_cast<int>(lines);
    if (DetailPanel->contentsRect().height() < needed) DetailPanel->setFixedHeight(needed);
}

int TMachProbDlg::ShowModal() {
    vcl::TDialogRequest request;
    request.Kind = vcl::TDialogKind::Message;
    request.Caption = windowTitle().toStdString();
    request.Text = MainError->text().toStdString() + "\r\n" + DetailsLabel->text().toStdString();
    request.Type = vcl::mtError;
    request.Buttons = {vcl::mbOK};
    request.DefaultResult = vcl::mrOk;
    return vcl::ShowDialogWith(request,
                               [this, &request](const vcl::TDialogRequest&) {
                                   vcl::TDialogAnswer answer;
                                   // Escape closes the box like its only button.
                                   const int result = exec();
                                   answer.ModalResult =
                                       result == vcl::mrOk ? result : vcl::CancelResultOf(request.Buttons);
                                   return answer;
                               })
        .ModalResult;
}

void TMachProbDlg::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, as when the window is restored, and must
    // not pull a box the user has moved back to the centre.
    if (event->spontaneous()) return;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        adjustSize();
        // The frame size includes the title bar, and the available area leaves out task bars. A
        // frame of 400 by 200 in an area of 1920 by 1040 at the origin lands at 760, 420.
        QRect frame(QPoint(), frameGeometry().size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}
