/*
 * Draws one button of the editor and makes it a source and, for keys, a target of drags. A left
 * press is remembered, and enough movement turns it into a drag whose payload names the button's
 * kind and index. A drop hands the payload unread to OnDragDrop, and the owner decides what it
 * means. The text helpers at the end write and read that payload, so they must change together.
 */
#include "tools/padloom/TutorButton.h"

#include "tools/padloom/FunctionPictures.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

#include <charconv>

namespace {

constexpr int kKeySize = 50;

} // namespace

TTutorButton::TTutorButton(int32_t Index, bool FunctionButton, QWidget* parent)
    : QToolButton(parent), FIndex(Index), FFunction(FunctionButton),
      FShape(palette().color(QPalette::Button)) {
    setFixedSize(kKeySize, kKeySize);
    setAutoRaise(true);
    // Keys toggle each by itself; the strip's buttons only start drags.
    setCheckable(!FunctionButton);
    setAcceptDrops(!FunctionButton);
    setFocusPolicy(Qt::NoFocus);
}

// Replaces the whole content at once, while the checked state and background colour stay. A caller
// wanting another tooltip must set it afterwards.
void TTutorButton::SetData(const TKeyData& Data) {
    FData = Data;
    setText(QString::fromStdString(FData.Caption));
    setToolTip(QString::fromStdString(FData.Caption));
    update();
}

void TTutorButton::Clear() {
    TKeyData empty;
    ClearKey(empty);
    SetData(empty);
}

void TTutorButton::SetShapeColor(const QColor& Color) {
    FShape = Color;
    update();
}

void TTutorButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, FShape);
    // Pressed in: a sunken frame; otherwise the flat button shows a light raised edge.
    const bool in = isChecked() || isDown();
    // This pen draws the top and left edges, the next one the bottom and right. Swapping dark and
    // light is what makes the button look sunken.
    p.setPen(in ? QColor(64, 64, 64) : QColor(255, 255, 255));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(in ? QColor(255, 255, 255) : QColor(128, 128, 128));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    if (in) p.fillRect(r.adjusted(2, 2, -2, -2), QColor(0, 0, 128, 40));

    QRect textRect = r.adjusted(2, 2, -2, -2);
    // Numbers outside 0 to 49, including -1 for none, draw no picture and leave the whole area to
    // the caption.
    if (FData.Picture >= 0 && FData.Picture < kFunctionCount) {
        const QPixmap& picture = FunctionPicture(FData.Picture);
        p.drawPixmap((r.width() - picture.width()) / 2, 3, picture);
        textRect.setTop(3 + picture.height());
    }
    // The caption shrinks until its longest word and all its lines fit on the key.
    const int flags = Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap;
    QFont small = font();
    // Tries 9 pixels down to 6 and stops at the first size that fits. If none does, 6 remains and
    // the caption is drawn at that size.
    for (int size = 9; size >= 6; --size) {
        small.setPixelSize(size);
        const QRect need = QFontMetrics(small).boundingRect(textRect, flags, text());
        if (need.width() <= textRect.width() && need.height() <= textRect.height()) break;
    }
    p.setFont(small);
    p.setPen(Qt::black);
    p.drawText(textRect, flags, text());
}

void TTutorButton::mousePressEvent(QMouseEvent* Event) {
    if (Event->button() == Qt::LeftButton) {
        FPressAt = Event->position().toPoint();
        FPressed = true;
    }
    if (OnMouseDown) {
        const QPoint at = Event->position().toPoint();
        OnMouseDown(this, Event->button(), at.x(), at.y());
    }
    // The right button only opens the pop-up; it must not toggle the key.
    if (Event->button() == Qt::RightButton) return;
    QToolButton::mousePressEvent(Event);
}

void TTutorButton::mouseMoveEvent(QMouseEvent* Event) {
    // Small movements still count as a click. With a start distance of 10, moving 6 across and 3
    // down (9) is not yet a drag; 6 and 4 is.
    if (!FPressed || !(Event->buttons() & Qt::LeftButton) ||
        (Event->position().toPoint() - FPressAt).manhattanLength() < QApplication::startDragDistance()) {
        QToolButton::mouseMoveEvent(Event);
        return;
    }
    // One press starts one drag. The button is also released here, since the drag takes the mouse
    // release; it would otherwise stay down and be pictured that way.
    FPressed = false;
    setDown(false);
    // Must come before exec, which returns only when the drag is over; the drop handlers have run
    // by then.
    if (OnStartDrag) OnStartDrag(this);
    auto* data = new QMimeData;
    data->setData(kPadloomMime,
                  QByteArray::fromStdString(DragSourceText(FFunction ? "function" : "key", FIndex)));
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(grab());
    // The result is not used: the drop handler itself clears the source when a key is moved.
    drag->exec(Qt::MoveAction | Qt::CopyAction);
}

void TTutorButton::dragEnterEvent(QDragEnterEvent* Event) {
    if (OnDragDrop && Event->mimeData()->hasFormat(kPadloomMime)) Event->acceptProposedAction();
}

void TTutorButton::dragMoveEvent(QDragMoveEvent* Event) {
    if (OnDragDrop && Event->mimeData()->hasFormat(kPadloomMime)) Event->acceptProposedAction();
}

void TTutorButton::dropEvent(QDropEvent* Event) {
    if (!OnDragDrop || !Event->mimeData()->hasFormat(kPadloomMime)) return;
    Event->acceptProposedAction();
    OnDragDrop(this, Event->mimeData()->data(kPadloomMime).toStdString());
}

std::string DragSourceText(const char* Kind, int32_t Number) {
    return std::string(Kind) + " " + std::to_string(Number);
}

// Accepts exactly what DragSourceText writes. "key 17" gives "key" and 17; "key 17x" and "key "
// fail, as the number must fill the rest of the text. Range is not checked, so "key -3" passes and
// the caller must test it. Kind and Number may have changed even when the result is false.
bool ParseDragSource(const std::string& Text, std::string& Kind, int32_t& Number) {
    const size_t blank = Text.find(' ');
    if (blank == std::string::npos) return false;
    Kind = Text.substr(0, blank);
    const char* first = Text.data() + blank + 1;
    const char* last = Text.data() + Text.size();
    const auto [end, error] = std::from_chars(first, last, Number);
    return error == std::errc() && end == last && (Kind == "key" || Kind == "function" || Kind == "pc");
}
