// Pictures of windows under test, kept in the build folder's artifacts.
#pragma once

#include <QString>
#include <QWidget>

#include <filesystem>
#include <string>

namespace cvtest {

#ifdef CV_ARTIFACT_DIR
// Saves the widget as artifacts/<name>.png; true when written.
inline bool SaveScreenshot(QWidget& widget, const std::string& name) {
    std::filesystem::create_directories(CV_ARTIFACT_DIR);
    const std::string file = std::string(CV_ARTIFACT_DIR) + "/" + name + ".png";
    return widget.grab().save(QString::fromStdString(file));
}
#endif

} // namespace cvtest
