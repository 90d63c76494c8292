/*
 * Builds the start-up window with two painted pictures on top of each other and two text lines
 * over them. The constructor creates all four labels, then FormCreate picks the picture by program
 * name and places the lines, and finally the window is centred. The text labels start with
 * placeholders and are public, so their owner can fill them in.
 */
#include "core/Splash_form.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include "core/NetUtils.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/Strings.h"

namespace {

constexpr int kWidth = 420;
constexpr int kHeight = 240;

// The splash pictures are drawn here rather than shipped: a gradient with the product's name.
QPixmap SplashPicture(const QColor& from, const QColor& to, const QString& title) {
    QPixmap picture(kWidth, kHeight);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 0, kHeight);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    // A new QPixmap has undefined content, so the gradient has to cover all of it.
    painter.fillRect(picture.rect(), gradient);
    QFont font = painter.font();
    font.setPointSize(28);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // The title is centred in the band from y 40 to 120, clear of the version line at 155.
    painter.drawText(QRect(0, 40, kWidth, 80), Qt::AlignCenter, title);
    return picture;
}

std::string OwnProgramName() {
    if (NetUtil != nullptr) return NetUtil->get_EXE_Name();
    // Without NetUtil, a file "Cutvane6.exe" gives "Cutvane6".
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdString();
}

} // namespace

TSplash_form::TSplash_form(QWidget* owner, const std::string& programName)
    : QWidget(owner, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("Splash_form"));
    setWindowTitle(QStringLiteral("Splash_form"));
    setFixedSize(kWidth, kHeight);
    ThePicture = new QLabel(this);
    ThePicture->setObjectName(QStringLiteral("ThePicture"));
    ThePicture->setGeometry(rect());
    ThePicture->setPixmap(SplashPicture(QColor(0xD8, 0xE4, 0xF0), QColor(0x6A, 0x8C, 0xB4), "Cutvane6"));
    ThePicture2 = new QLabel(this);
    ThePicture2->setObjectName(QStringLiteral("ThePicture2"));
    ThePicture2->setGeometry(rect());
    ThePicture2->setPixmap(SplashPicture(QColor(0xF0, 0xE8, 0xD0), QColor(0xB4, 0x96, 0x5A), "Morvane"));
    VersionInfo = new QLabel(QStringLiteral("VERSION"), this);
    VersionInfo->setObjectName(QStringLiteral("VersionInfo"));
    VersionInfo->setAlignment(Qt::AlignCenter);
    description = new QLabel(QStringLiteral("Text"), this);
    description->setObjectName(QStringLiteral("description"));
    description->setAlignment(Qt::AlignCenter);
    // Must follow the creation of all four labels, because FormCreate uses them without checking.
    FormCreate(programName.empty() ? OwnProgramName() : programName);

    // Without a screen the position is left alone. On a 1920 x 1080 screen at the origin, the 420
    // x 240 window lands at (750, 420).
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->geometry().center());
        move(frame.topLeft());
    }
}

void TSplash_form::FormCreate(const std::string& programName) {
    const bool milling =
        vcl::UpperCase(vcl::ChangeFileExt(vcl::ExtractFileName(programName), "")) == "CUTVANE6";
    ThePicture->setVisible(milling);
    ThePicture2->setVisible(!milling);
    for (QLabel* label : {VersionInfo, description}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Qt::black);
        label->setPalette(palette);
    }
    const int lineHeight = VersionInfo->sizeHint().height();
    // Both lines span the full width and centre their text, so a later text of another length
    // needs no new layout.
    VersionInfo->setGeometry(0, kVersionTop, width(), lineHeight);
    // The gap counts from the top of the version line, not its bottom, which puts this line at 155
    // + 16 = 171 whatever the font.
    description->setGeometry(0, kVersionTop + kDescriptionGap, width(), description->sizeHint().height());
    update();
}
