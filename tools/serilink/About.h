// TAboutBox: "About Serilink" with the product line and the program's version.
#pragma once

#include <QDialog>

#include <string>

class QLabel;

namespace serilink {

class TAboutBox : public QDialog {
public:
    explicit TAboutBox(const std::string& ProgramFile, QWidget* parent = nullptr);
    QLabel* Version = nullptr;
};

} // namespace serilink
