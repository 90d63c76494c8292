// TFastFileInputForm: the small "File Input" progress window the file source shows for each open
// program, inside the main window.
#pragma once

#include <QRect>
#include <QWidget>

class QLabel;
class QProgressBar;
class TFormPosSize;

// A child window of the owner: an MDI child when the owner holds an MDI area, else a child widget of
// the owner (a window of its own without one). Visible from creation, fixed size, no border icons; it
// keeps its place between runs.
class TFastFileInputForm : public QWidget {
public:
    explicit TFastFileInputForm(QWidget* owner);
    ~TFastFileInputForm() override;

    // The window as placed among its siblings, frame included (the MDI child's frame when there is
    // one): the rectangle a window placed below it starts from.
    QRect Bounds() const;
    void SetBounds(const QRect& bounds);
    void SetCaption(const QString& caption);
    // Closes the window for good: deletes it with its frame.
    void Release();

    QProgressBar* Progress = nullptr;
    QLabel* LineStatus0 = nullptr;
    QLabel* LineStatus1 = nullptr;
    TFormPosSize* FormPosSize1 = nullptr;

private:
    QWidget* Frame() const;

    QWidget* FFrame = nullptr;
};
