// Pictures the windowed tests leave for people to look at: saved as PNG files into the build tree's
// artifacts folder.
#pragma once

#include <string>

class QImage;
class QWidget;

namespace cvtest {

// The artifacts folder of the build tree (created on first use).
std::string ArtifactDir();
// Saves the image as <name>.png in the artifacts folder; false when it cannot be written.
bool SaveArtifact(const QImage& image, const std::string& name);
// Grabs the widget's pixels and saves them; the grabbed image is returned through shot when given.
bool SaveScreenshot(QWidget& widget, const std::string& name, QImage* shot = nullptr);

} // namespace cvtest
