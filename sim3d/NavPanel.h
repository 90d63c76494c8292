// The navigation panel under the VR view: three picture buttons (Pan/Zoom, Rotate - walking around
// the billet while Ctrl is held - and Pan up/down/left/right) that the user presses and drags.
#pragma once

#include "platform/ui/VirtualKeys.h"

#include <QImage>
#include <QWidget>

#include <array>
#include <functional>
#include <string>

enum TBtns { bnPanZoom, bnRotate, bnPanUDLR, bnAround };
enum TActiveBtn { acPanZoom, acRotate, acPanUDLR, acNone };

class TNavPanel : public QWidget {
public:
    using TShiftState = vclui::VirtualKeys::TShiftState;
    struct TNavBtn {
        int X = 0, Y = 4, dX = 0, dY = 0;
        std::string Hint;
        bool Enabled = true;
        QImage Bmp, nBmp;
    };

    explicit TNavPanel(QWidget* owner);

    TActiveBtn ActiveBtn() const { return FActiveBtn; }
    const TNavBtn& Btn(TBtns b) const { return FBtns[b]; }
    QColor Color() const { return FColor; }
    void SetColor(const QColor& c);
    void SetBtnHints(const std::string& panZoom, const std::string& rotate, const std::string& pan);
    void SetBtnEnabled(bool panZoom, bool rotate, bool pan);
    void SetEnabled(bool value);
    bool GetCtrl();
    bool CtrlMode() const { return FCtrl; }
    const QImage& BarPicture() const { return FBar; }
    QString PanelHint() const { return toolTip(); }
    // The origin of the bar picture in the panel.
    QPoint BarOrigin() const;

    // Raised after the panel's own work on a press, before it on a move and a release.
    std::function<void(int Button, TShiftState Shift, int X, int Y)> OnNavMouseDown, OnNavMouseUp;
    std::function<void(TShiftState Shift, int X, int Y)> OnNavMouseMove;

    void DoMouseDown(int Button, TShiftState Shift, int X, int Y);
    void DoMouseMove(TShiftState Shift, int X, int Y);
    void DoMouseUp(int Button, TShiftState Shift, int X, int Y);
    // Whether Ctrl is down now (the test hook may stand in for the keyboard).
    static std::function<bool()> CtrlDown;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void SetupPictures();
    QRect BtnRect(int i) const;
    std::array<TNavBtn, 4> FBtns;
    TActiveBtn FActiveBtn = acNone;
    QPoint StartP;
    bool FCtrl = false;
    bool FSettingEnabled = false;
    QColor FColor;
    QImage FBar;
};
