/*
 * Writes pictures as PNG files into an artifacts folder beside the test program's own folder,
 * creating it when needed; a widget is first grabbed into an image and then follows the image
 * path.
 */
#include "Artifacts.h"

#include <QCoreApplication>
#include <QDir>

namespace cvtest {

std::string Sim3dArtifactsDir() {
    QDir dir(QCoreApplication::applicationDirPath());
    dir.cdUp(); // the test program lives in <build tree>/sim3d
    dir.mkpath("artifacts");
    return dir.filePath("artifacts").toStdString();
}

bool SaveArtifact(const QImage& image, const std::string& name) {
    return image.save(QString::fromStdString(Sim3dArtifactsDir() + "/" + name + ".png"));
}

bool SaveArtifact(QWidget& widget, const std::string& name) {
    return SaveArtifact(widget.grab().toImage(), name);
}

} // namespace cvtest
