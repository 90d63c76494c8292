// TTutorButton: one key of the machine keyboard (or one control-function button of the strip): a flat
// toggle button over its coloured shape that shows its picture and caption and takes part in dragging.
#pragma once

#include "tools/padloom/KeyLayout.h"

#include <QColor>
#include <QPoint>
#include <QToolButton>

#include <functional>
#include <string>

class QMimeData;

// The drag payload of the editor: "key N", "function N" or "pc N" (row of the PC key list).
inline constexpr const char* kPadloomMime = "application/x-padloom-source";

class TTutorButton : public QToolButton {
public:
    // Index: the key index 0 to 111, or the function number of a strip button.
    TTutorButton(int32_t Index, bool FunctionButton, QWidget* parent = nullptr);

    int32_t KeyIndex() const { return FIndex; }
    bool FunctionButton() const { return FFunction; }

    // What the key does; setting it shows the caption and picture and makes the caption the hint.
    const TKeyData& Data() const { return FData; }
    void SetData(const TKeyData& Data);
    // Caption, key text and picture removed, control flag cleared, key code 0, modifier none.
    void Clear();

    // The shape's colour behind the key (white while the layout is printed).
    void SetShapeColor(const QColor& Color);
    QColor ShapeColor() const { return FShape; }

    // Events of the window: drag started from this button, something dropped on it (the payload's
    // text), a mouse button pressed on it.
    std::function<void(void* Sender)> OnStartDrag;
    std::function<void(void* Sender, const std::string& Source)> OnDragDrop;
    std::function<void(void* Sender, Qt::MouseButton Button, int32_t X, int32_t Y)> OnMouseDown;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dragMoveEvent(QDragMoveEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;

private:
    int32_t FIndex;
    bool FFunction;
    TKeyData FData;
    QColor FShape;
    QPoint FPressAt;
    bool FPressed = false;
};

// The payload text of a drag source.
std::string DragSourceText(const char* Kind, int32_t Number);
// Splits a payload text into its kind and number; false when it is not one of ours.
bool ParseDragSource(const std::string& Text, std::string& Kind, int32_t& Number);
