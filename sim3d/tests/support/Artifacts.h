// Pictures of what windowed sim3d tests show, kept in the build tree's artifacts folder.
#pragma once

#include <QImage>
#include <QWidget>

#include <string>

namespace cvtest {

// <build tree>/artifacts, found from the test program's own folder.
std::string Sim3dArtifactsDir();
bool SaveArtifact(const QImage& image, const std::string& name);
bool SaveArtifact(QWidget& widget, const std::string& name);

} // namespace cvtest
