// Test support for the editor windows: the settings module on a private main INI, a main window with
// an MDI area for the windows to live in, files in a temporary folder, and the pictures the windowed
// tests leave in the build folder's artifacts.
#pragma once

#include <QMainWindow>

#include <filesystem>
#include <memory>
#include <string>

class QMdiArea;
class TNetUtil;

namespace cvtest {

class EditorRig {
public:
    EditorRig();
    ~EditorRig();

    std::unique_ptr<TNetUtil> Settings;
    std::unique_ptr<QMainWindow> Main;
    QMdiArea* Area = nullptr;
    std::filesystem::path Folder;

    // Writes a file in Folder and answers its path.
    std::string Write(const std::string& Name, const std::string& Bytes) const;
    static std::string Read(const std::string& Path);
};

// Saves a picture of the widget as <name>.png in the build folder's artifacts (when known).
void SaveShot(QWidget& Widget, const std::string& Name);
// Runs events for a while (program clock).
void Settle(int Milliseconds = 50);

} // namespace cvtest
