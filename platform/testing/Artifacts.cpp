/*
 * Saves images and widget grabs as PNG files in a folder that is created whenever its path is
 * asked for.
 */
#include "platform/testing/Artifacts.h"

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace cvtest {

std::string ArtifactDir() {
    const QString dir = QStringLiteral(CV_ARTIFACT_DIR);
    QDir().mkpath(dir);
    return dir.toStdString();
}

bool SaveArtifact(const QImage& image, const std::string& name) {
    return image.save(QString::fromStdString(ArtifactDir() + "/" + name + ".png"));
}

bool SaveScreenshot(QWidget& widget, const std::string& name, QImage* shot) {
    const QImage image = widget.grab().toImage();
    // The caller gets the picture even when saving it fails afterwards.
    if (shot) *shot = image;
    return SaveArtifact(image, name);
}

} // namespace cvtest
