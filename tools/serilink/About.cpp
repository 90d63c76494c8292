/*
 * Builds the whole About dialog in its constructor: product line, version read from the program
 * file the caller names, and an OK button that accepts the dialog.
 */
#include "tools/serilink/About.h"

#include "core/GeneralUtils.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace serilink {

TAboutBox::TAboutBox(const std::string& ProgramFile, QWidget* parent) : QDialog(parent) {
    setWindowTitle("About Serilink");
    setObjectName("AboutBox");
    auto* layout = new QVBoxLayout(this);
    auto* product = new QLabel("Serilink RS232 Utility", this);
    QFont big = product->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    product->setFont(big);
    layout->addWidget(product);
    Version = new QLabel(QString::fromStdString(GetExeVersionNumber(ProgramFile)), this);
    Version->setObjectName("Version");
    layout->addWidget(Version);
    auto* ok = new QPushButton("OK", this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    // Fixed at the layout's own size but at least 280 x 140: a hint of 300 x 120 gives 300 x 140.
    setFixedSize(sizeHint().expandedTo(QSize(280, 140)));
}

} // namespace serilink
