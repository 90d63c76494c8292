// The drawing-import wizard's cut list page: the ordered cuts with a check box, picture and
// description each, a button to add a cut of each kind, and buttons to move, delete and edit one.
#pragma once

#include "cam/CutTypeUnit.h"
#include "platform/devices/VecadControl.h"

#include <QFrame>
#include <QListWidget>

#include <array>
#include <functional>

class QToolButton;
class QPushButton;
class QLabel;

// The owner-drawn list: 40 pixels an item, a press on the selected item's check box ticks it.
class TCutListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TCutListBox(QWidget* parent);
    static constexpr int32_t ItemHeight = 40;
    std::function<void(int32_t Row)> OnCheckClick, OnDoubleClick, OnSelectClick, OnDeleteKey;
    // The item's check box in list co-ordinates.
    QRect CheckRect(int32_t Row) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

class TWizAddCutType : public QFrame {
    Q_OBJECT
public:
    explicit TWizAddCutType(QWidget* parent = nullptr);

    static constexpr int32_t HelpContext = 905;

    void SetVeCAD(dev::TVecadControl* Value) { FVeCAD = Value; }
    void SetMetric(bool Value) { FMetric = Value; }
    std::function<void(void* Sender)> OnReady;
    std::function<void(void* Sender, int32_t Index)> OnShowCutType;

    void Reset() {}
    void Initialise(int32_t aInputLayerID, int32_t aCenterLayerID);
    void BackTrack();
    void UpdateList(bool JustAdded);
    void BtnsEnabled();
    void HideResultLayers();
    void SelectChanged();
    void DeleteListItem(int32_t ItemIndex);
    void ClearLayer(int32_t hLayer);
    void BtnAddClick(int32_t Kind);
    void BtnPropertiesClick();
    void BtnUpClick();
    void BtnDownClick();
    void BtnDeleteClick();
    int32_t InputLayerID() const { return FInputLayerID; }
    int32_t CenterLayerID() const { return FCenterLayerID; }

    TCutListBox* ListBox = nullptr;
    QToolButton *BtnUp = nullptr, *BtnDown = nullptr, *BtnDelete = nullptr, *BtnProperties = nullptr;
    std::array<QPushButton*, CutTypeCount> BtnsAdd{};

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void MakeAddButtons(bool inputHasEntities, bool centreHasEntities);
    void PlaceAddButtons();
    void ToggleCheck(int32_t Row);

    dev::TVecadControl* FVeCAD = nullptr;
    int32_t FInputLayerID = 0, FCenterLayerID = 0;
    bool FMetric = true;
};
