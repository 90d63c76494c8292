// TSplash_form: the start-up splash with the product picture, the version and the current start-up
// step.
#pragma once

#include <QWidget>

#include <string>

class QLabel;

// Borderless and centred on the screen. The milling program ("CUTVANE6") shows ThePicture; every
// other program ThePicture2.
class TSplash_form : public QWidget {
public:
    // programName: the program file's name; empty for this program's own (NetUtil's, else the
    // executable's).
    explicit TSplash_form(QWidget* owner = nullptr, const std::string& programName = {});

    QLabel* ThePicture;
    QLabel* ThePicture2;
    QLabel* description; // the start-up step
    QLabel* VersionInfo; // the version number

    static constexpr int kVersionTop = 155;
    static constexpr int kDescriptionGap = 16;

private:
    void FormCreate(const std::string& programName);
};
