// TDbgForm: the "Debugging" window inside the main window. It accepts debug lines and arc parameters
// and keeps none of them, so it stays empty.
#pragma once

#include <QWidget>

#include <string>

class QPlainTextEdit;
class QPushButton;

class TDbgForm : public QWidget {
public:
    // A child window of the main window (owner), visible from creation.
    explicit TDbgForm(QWidget* owner = nullptr);

    QPlainTextEdit* Memo;
    QPushButton* btnClear; // "Clear": empties the memo

    // The machine hands each request for the next block to this; it is not shown.
    void AddDbg(const std::string& aString);
    void ArcDbg(int plane, double arcAngle, double arcRadius, double endX, double endY, double endZ,
                double centreI, double centreJ, double centreK);
};

// The program's one debug window; set by its creator, null otherwise.
extern TDbgForm* DbgForm;
