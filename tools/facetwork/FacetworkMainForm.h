// The mesh editor's main window: opens an STL model, turns, centres, crops, mirrors and inverts it
// (the shared editing view), and saves it as binary STL.
#pragma once

#include "cam/MeshEditor.h"

#include <QMainWindow>

#include <string>

class QAction;
class QMenu;

class TMainForm : public QMainWindow, public TMeshEditor {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // ---- Menu and controls --------------------------------------------------------------------
    QMenu* FileMenu = nullptr;
    QAction *MOpenSTL = nullptr, *MSaveSTL = nullptr, *MExit = nullptr;
    QWidget* WizPanel = nullptr; // the editing panel

    // ---- State ----------------------------------------------------------------------------------
    std::string FileName;

    // ---- Handlers -------------------------------------------------------------------------------
    void FormCreate();
    void MOpenSTLClick();
    void MSaveSTLClick();
    void MExitClick();

    // ---- What the handlers do -------------------------------------------------------------------
    void LoadSTLFile(const std::string& name);
    void CheckImperialUnits();

    // Ctrl+W: the working model's material between "Gold" and "WhiteOutline". True when handled.
    bool FormKeyDown(const QKeyEvent& event);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
};
