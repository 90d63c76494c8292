// TOpenImportDialog: the open dialog of the drawing-import wizard, with a pane at its right in which a
// second CAD control previews the drawing selected in the file list.
#pragma once

#include "platform/app/Dialogs.h"
#include "platform/devices/VecadControl.h"

#include <QPointer>

#include <memory>
#include <string>

class QFileDialog;
class QFrame;
class QLabel;
class QWidget;

// Answered by the dialog service's responder like any open dialog; shown for real as Qt's own file
// dialog (the desktop's takes no extra pane) with the preview pane at its right.
class TOpenImportDialog : public vcl::TOpenDialog {
public:
    TOpenImportDialog();
    ~TOpenImportDialog() override;

    // The drawing kinds the wizard opens, as a file-dialog filter.
    static std::string ImportFilter();

    // The preview for a newly selected file (the dialog calls it on each change of selection): a
    // ".DXF" or ".DWG" file in any case of letters that opens is shown fitted to the pane.
    void DoSelectionChange(const std::string& selected);
    bool PreviewShown() const { return FPreviewShown; }
    const std::string& PictureLabelText() const { return FLabelText; }
    // The preview control; in the pane while the dialog runs.
    dev::TVecadControl& PreviewControl();

    QWidget* PicturePanel() const { return FPicturePanel; }
    QLabel* PictureLabel() const { return FPictureLabel; }

protected:
    void DoShow(QFileDialog& dialog) override;

private:
    void ForgetPane();

    // Ours when out of the pane; a pane that goes without finishing takes it along.
    QPointer<dev::TVecadControl> FVeCAD;
    std::string FLabelText = "Picture:";
    bool FPreviewShown = false;
    QWidget* FPicturePanel = nullptr;
    QLabel* FPictureLabel = nullptr;
    QFrame* FPaintPanel = nullptr;
};
