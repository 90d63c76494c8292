/*
 * Builds the about box and opens the web address when its label is clicked. The constructor lays
 * out the labels and installs the dialog as an event filter on the link, since a QLabel has no
 * clicked signal. Each show refreshes caption and version through FormActivate, and a mouse
 * release on the link goes through eventFilter to LWebSiteClick.
 */
#include "control/about.h"

#include "core/GeneralUtils.h"
#include "platform/win/Process.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr const char* kWebAddress = "https://www.morvane.example/";
constexpr const char* kMakerLine = "Morvane Ltd";
} // namespace

TAboutBox::TAboutBox(QWidget* Owner) : QDialog(Owner) {
    setObjectName("AboutBox");
    auto* layout = new QVBoxLayout(this);
    auto* product = new QLabel("Cutvane CNC Milling", this);
    QFont big = product->font();
    // Doubles the default point size, so the heading follows the user's font.
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    product->setFont(big);
    layout->addWidget(product);
    Version_x = new QLabel(this);
    Version_x->setObjectName("Version_x");
    layout->addWidget(Version_x);
    layout->addWidget(new QLabel(kMakerLine, this));
    LWebSite = new QLabel(kWebAddress, this);
    LWebSite->setObjectName("LWebSite");
    LWebSite->setCursor(Qt::PointingHandCursor);
    LWebSite->setStyleSheet("color: blue; text-decoration: underline;");
    LWebSite->installEventFilter(this);
    layout->addWidget(LWebSite);
    auto* close = new QPushButton("Close", this);
    close->setDefault(true);
    layout->addWidget(close);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

void TAboutBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormActivate();
}

void TAboutBox::FormActivate() {
    setWindowTitle("About Cutvane");
    Version_x->setText(QString::fromStdString(GetVersionNumber()));
    update();
}

void TAboutBox::LWebSiteClick() {
    // Busy cursor while the desktop hands the address to the browser.
    LWebSite->setCursor(Qt::BusyCursor);
    // The address is taken from the label, so the text shown is the one opened.
    win::ShellOpen(LWebSite->text().toStdString());
    LWebSite->setCursor(Qt::PointingHandCursor);
}

bool TAboutBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == LWebSite && event->type() == QEvent::MouseButtonRelease) LWebSiteClick();
    // The release is not swallowed after the click is handled; the base class still decides what
    // happens to it.
    return QDialog::eventFilter(watched, event);
}
