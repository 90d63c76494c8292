// TBackPlateDialog: the operator confirms at which of three heights the tool back plate is mounted.
#pragma once

#include <QDialog>

#include <array>
#include <cstdint>

class QFrame;
class QLabel;

class TBackPlateDialog : public QDialog {
public:
    explicit TBackPlateDialog(QWidget* Owner);

    // 0 high, 1 middle, 2 low; any other value shows nothing as chosen.
    void SetBackPlatePos(int32_t Position);
    int32_t BackPlatePos() const { return fBackPlatePos; }
    // The pictures of machines with an automatic tool changer.
    void showATCPositions();
    // A click on a not-chosen picture (tag 1 high, 2 middle, 3 low) chooses tag - 1.
    void OffPictureClick(int32_t Tag);

    // Index 0 high, 1 middle, 2 low.
    std::array<QFrame*, 3> Panels{};
    std::array<QLabel*, 3> OnPictures{};
    std::array<QLabel*, 3> OffPictures{};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Highlight(int32_t index);
    int32_t fBackPlatePos = -1;
};
