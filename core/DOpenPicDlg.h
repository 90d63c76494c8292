// TDOpenPictureDialog: the open dialog of the program sources, with a pane that previews the picture
// kept beside the selected file under the same name (".bmp", else ".bm3", else ".bm2").
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

#include <string>

#include "platform/app/Dialogs.h"

class QFileDialog;
class QFrame;
class QLabel;
class QToolButton;
class QWidget;

// Answered by the dialog service's responder like any open dialog; shown for real as Qt's own file
// dialog (not the desktop's, which takes no extra pane) with the preview pane at its right.
class TDOpenPictureDialog : public vcl::TOpenDialog {
public:
    // Starts with the filter of every picture format the program reads (callers set their own).
    TDOpenPictureDialog();
    ~TDOpenPictureDialog() override;

    // The preview for a newly selected file (the dialog calls it on each change of selection).
    void DoSelectionChange(const std::string& selected);
    // The picture beside a file: the first of ".bmp", ".bm3", ".bm2" that exists; "" when none.
    static std::string PictureFileFor(const std::string& selected);
    // Loads a picture; ".bm2" and ".bm3" files are plain bitmaps. A null image when it cannot be read.
    static QImage LoadPicture(const std::string& fileName);

    const QImage& Picture() const { return FPicture; }
    const std::string& PictureLabelText() const { return FLabelText; }
    bool PreviewEnabled() const { return FPreviewEnabled; }

    // Where the paint box draws a picture of this size: unscaled and centred when it fits, else
    // shrunk to fit the box with its proportions kept, from the box's top left.
    static QRect PictureRect(QSize picture, const QRect& box);

    // The larger preview window (modal; Escape closes it).
    void ShowPreview();

    // The preview pane while the dialog runs (null otherwise).
    QWidget* PicturePanel() const { return FPicturePanel; }
    QWidget* PaintBox() const { return FPaintBox; }
    QToolButton* PreviewButton() const { return FPreviewButton; }
    QLabel* PictureLabel() const { return FPictureLabel; }

    // The filter of every picture format the program reads.
    static std::string GraphicFilter();

protected:
    void DoShow(QFileDialog& dialog) override;

private:
    void ShowPreviewState();
    void ForgetPane();

    QImage FPicture;
    std::string FLabelText = "Picture:";
    bool FPreviewEnabled = false;
    QWidget* FPicturePanel = nullptr;
    QLabel* FPictureLabel = nullptr;
    QToolButton* FPreviewButton = nullptr;
    QFrame* FPaintPanel = nullptr;
    QWidget* FPaintBox = nullptr;
};
