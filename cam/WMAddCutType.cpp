/*
 * Shows the shared CutTypeList as a list of rows and lets the user tick, reorder, edit and delete
 * its cuts. Rows hold plain pointers into CutTypeList, so it is changed first and the rows are
 * rebuilt or removed to match. The list box only reports clicks and keys through callbacks; the
 * page acts on them, switches the cuts' drawing layers and then runs BtnsEnabled, which also tells
 * the wizard whether a usable cut exists. Initialise needs the drawing control set beforehand, and
 * its first successful call creates the add buttons.
 */
#include "cam/WMAddCutType.h"

#include "cam/PicUnit.h"
#include "cam/VeCadUtils.h"
#include "platform/app/Dialogs.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The row does not own the cut: the pointer set by UpdateList is good only while the cut stays in
// CutTypeList. No item gives null.
TCutTypeObj* CutOf(const QListWidgetItem* item) {
    return item ? static_cast<TCutTypeObj*>(item->data(Qt::UserRole).value<void*>()) : nullptr;
}

// Paints a row straight from its cut object, so a changed tick or description needs a repaint but
// no change to the item. It casts the view to QListWidget and so works on no other kind of view.
class TCutItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {100, TCutListBox::ItemHeight};
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const auto* list = static_cast<const QListWidget*>(option.widget);
        const TCutTypeObj* cut = CutOf(list->item(index.row()));
        const bool selected = option.state & QStyle::State_Selected;
        const QRect r = option.rect;
        p->fillRect(r, option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
        if (!cut) return;
        const int32_t cw = GetCheckWidth(), ch = GetCheckHeight();
        if (PicModule) {
            // The box has to sit where CheckRect puts it, or presses on the drawn box would miss.
            PicModule->DrawCheck(*p, r.left() + 2, r.top() + (r.height() - ch) / 2, cut->FSelected);
            PicModule->Draw(*p, r.left() + cw + 4, r.top(), static_cast<int32_t>(cut->FCutType));
        }
        p->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        const int32_t textLeft = cw + GetPicWidth() + 8;
        const QRect text(r.left() + textLeft, r.top(), r.width() - textLeft, r.height());
        // A cut without a description is shown by its name.
        const std::string words = cut->FDescription.empty() ? cut->GetName() : cut->FDescription;
        p->drawText(text, Qt::AlignCenter | Qt::TextWordWrap, QString::fromStdString(words));
    }
};

QToolButton* SpeedButton(QWidget* parent, const char* name, const QString& glyph, const QString& hint) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(glyph);
    b->setToolTip(hint);
    // Starts disabled; BtnsEnabled switches it on once the current row allows its action.
    b->setEnabled(false);
    return b;
}

} // namespace

TCutListBox::TCutListBox(QWidget* parent) : QListWidget(parent) {
    setObjectName("ListBox");
    setItemDelegate(new TCutItemDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
}

QRect TCutListBox::CheckRect(int32_t Row) const {
    const QRect r = visualItemRect(item(Row));
    return {r.left() + 2, r.top() + (r.height() - GetCheckHeight()) / 2, GetCheckWidth(), GetCheckHeight()};
}

void TCutListBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QListWidget::mousePressEvent(event);
    const int32_t before = currentRow();
    const QPoint pos = event->position().toPoint();
    // Only the row that was current before the press can be ticked, so the first press on another
    // row's box just selects that row and the second one ticks it. Returning here leaves the
    // selection as it is and skips OnSelectClick.
    if (before >= 0 && CheckRect(before).contains(pos)) {
        if (OnCheckClick) OnCheckClick(before);
        return;
    }
    QListWidget::mousePressEvent(event);
    // Runs after the base class has moved the current row, so the callback gets the new one; it
    // can be -1 when nothing is selected.
    if (OnSelectClick) OnSelectClick(currentRow());
}

void TCutListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    QListWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && OnDoubleClick) OnDoubleClick(currentRow());
}

void TCutListBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete) {
        if (OnDeleteKey) OnDeleteKey(currentRow());
        return; // consumed
    }
    QListWidget::keyPressEvent(event);
}

TWizAddCutType::TWizAddCutType(QWidget* parent) : QFrame(parent) {
    setObjectName("AddCutType");
    setProperty("HelpContext", HelpContext);
    auto* layout = new QVBoxLayout(this);
    QLabel* header = PageHeader(this, "Cuts");
    layout->addWidget(header);
    auto* row = new QHBoxLayout;
    BtnUp = SpeedButton(this, "BtnUp", QString::fromUtf8("\u25b2"), "Move Up");
    BtnDown = SpeedButton(this, "BtnDown", QString::fromUtf8("\u25bc"), "Move Down");
    BtnDelete = SpeedButton(this, "BtnDelete", QString::fromUtf8("\u2716"), "Delete");
    BtnProperties = SpeedButton(this, "BtnProperties", "...", "Properties");
    for (QToolButton* b : {BtnUp, BtnDown, BtnDelete, BtnProperties})
        row->addWidget(b);
    row->addStretch(1);
    layout->addLayout(row);
    ListBox = new TCutListBox(this);
    ListBox->setFixedHeight(5 * TCutListBox::ItemHeight + 4);
    layout->addWidget(ListBox);
    layout->addStretch(1);

    connect(BtnUp, &QToolButton::clicked, this, [this] { BtnUpClick(); });
    connect(BtnDown, &QToolButton::clicked, this, [this] { BtnDownClick(); });
    connect(BtnDelete, &QToolButton::clicked, this, [this] { BtnDeleteClick(); });
    connect(BtnProperties, &QToolButton::clicked, this, [this] { BtnPropertiesClick(); });
    ListBox->OnCheckClick = [this](int32_t row) { ToggleCheck(row); };
    // The row is ignored because BtnPropertiesClick works on the current row.
    ListBox->OnDoubleClick = [this](int32_t) { BtnPropertiesClick(); };
    ListBox->OnSelectClick = [this](int32_t) {
        SelectChanged();
        BtnsEnabled();
    };
    // The key deletes at once, while the Delete button asks first. The row is -1 when nothing is
    // selected.
    ListBox->OnDeleteKey = [this](int32_t row) {
        if (row >= 0) DeleteListItem(row);
        BtnsEnabled();
    };
}

// Does nothing without a drawing control or when either identifier is 0. The identifiers are
// stored rather than the handles, and BackTrack looks the input layer up again from its own.
void TWizAddCutType::Initialise(int32_t aInputLayerID, int32_t aCenterLayerID) {
    if (!FVeCAD || !aInputLayerID || !aCenterLayerID) return;
    FInputLayerID = aInputLayerID;
    FCenterLayerID = aCenterLayerID;
    dev::TVecad& cad = FVeCAD->Document();
    const int32_t hInput = cad.GetLayerByID(aInputLayerID), hCenter = cad.GetLayerByID(aCenterLayerID);
    cad.LayerPutVisible(hInput, true);
    const bool inputHas = cad.LayerGetFirstEntity(hInput) != 0;
    cad.LayerPutVisible(hCenter, false);
    const bool centreHas = cad.LayerGetFirstEntity(hCenter) != 0;
    // The first slot serves as the flag that the buttons exist, so coming back to the page does
    // not create a second set.
    if (!BtnsAdd[ctFollow]) MakeAddButtons(inputHas, centreHas);
    BtnsEnabled();
    cad.Regen();
}

void TWizAddCutType::MakeAddButtons(bool inputHasEntities, bool centreHasEntities) {
    for (int32_t kind = ctFollow; kind <= ctDrill; ++kind) {
        auto* b = new QPushButton(QString::fromUtf8(CutTypeStr[static_cast<size_t>(kind)]), this);
        b->setObjectName(QString("BtnAdd%1").arg(kind));
        if (PicModule) b->setIcon(QIcon(QPixmap::fromImage(PicModule->Picture(kind))));
        b->setIconSize({GetPicWidth(), GetPicHeight()});
        b->setProperty("Tag", kind);
        // Drilling works from the centre layer and the other kinds from the input layer, so a
        // button is enabled only if its source layer has an entity.
        b->setEnabled(kind == ctDrill ? centreHasEntities : inputHasEntities);
        b->setStyleSheet("text-align: left; padding-left: 8px;");
        connect(b, &QPushButton::clicked, this, [this, kind] { BtnAddClick(kind); });
        BtnsAdd[static_cast<size_t>(kind)] = b;
        // Qt does not show a child added to an already visible parent by itself.
        b->show();
    }
    PlaceAddButtons();
}

// The add buttons are outside the layout and are placed by hand under the list. With a picture 32
// high, h is 40 and the step 44, so kind 1 starts 4 below the list and kind 2 starts 48 below it.
void TWizAddCutType::PlaceAddButtons() {
    if (!BtnsAdd[ctFollow]) return;
    const QRect list = ListBox->geometry();
    const int32_t h = GetPicHeight() + 8;
    for (int32_t kind = ctFollow; kind <= ctDrill; ++kind)
        BtnsAdd[static_cast<size_t>(kind)]->setGeometry(
            list.left(), list.top() + list.height() + 4 + (h + 4) * (kind - 1), list.width() - 2, h);
    // The layout does not know these buttons, so the page has to reserve their height itself.
    setMinimumHeight(BtnsAdd[ctDrill]->geometry().bottom() + 8);
}

// Also runs before Initialise has made the buttons; PlaceAddButtons then returns at once.
void TWizAddCutType::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    PlaceAddButtons();
}

// The sign of the index tells the two requests apart: a negative kind asks for a new cut, while
// BtnPropertiesClick sends a list index from 0 up. Kind 2 goes out as -2, and editing the third
// cut as 2.
void TWizAddCutType::BtnAddClick(int32_t Kind) {
    HideResultLayers();
    if (OnShowCutType) OnShowCutType(this, -Kind);
}

void TWizAddCutType::BtnPropertiesClick() {
    HideResultLayers();
    if (const TCutTypeObj* cut = CutOf(ListBox->currentItem()); cut && OnShowCutType)
        OnShowCutType(this, CutTypeList.IndexOf(cut));
}

// Rebuilds every row from CutTypeList. A new cut, or having had no selection, puts the selection
// on the last row; otherwise the old index is kept, cut to the new length: row 4 becomes row 2
// when three cuts remain. An empty list ends with row -1.
void TWizAddCutType::UpdateList(bool JustAdded) {
    // Read before clear, which drops the current row.
    const int32_t before = ListBox->currentRow();
    ListBox->clear();
    for (int32_t i = 0; i < CutTypeList.Count(); ++i) {
        auto* item = new QListWidgetItem(ListBox);
        item->setData(Qt::UserRole, QVariant::fromValue<void*>(CutTypeList.GetItem(i)));
    }
    if (before < 0 || JustAdded)
        ListBox->setCurrentRow(ListBox->count() - 1);
    else
        ListBox->setCurrentRow(std::min(before, ListBox->count() - 1));
    BtnsEnabled();
}

void TWizAddCutType::BtnsEnabled() {
    const int32_t row = ListBox->currentRow();
    const bool any = row >= 0 && row < ListBox->count();
    BtnProperties->setEnabled(any);
    BtnDelete->setEnabled(any);
    BtnUp->setEnabled(any && row > 0);
    BtnDown->setEnabled(any && row < ListBox->count() - 1);
    // One ticked cut that holds entities is enough to make the page ready; null tells the listener
    // that there is none.
    bool ready = false;
    for (int32_t i = 0; i < CutTypeList.Count(); ++i) {
        const TCutTypeObj* c = CutTypeList.GetItem(i);
        ready = ready || (c->FSelected && c->GetEntityCount() > 0);
    }
    if (OnReady) OnReady(ready ? this : nullptr);
}

void TWizAddCutType::ToggleCheck(int32_t Row) {
    if (TCutTypeObj* cut = CutOf(ListBox->item(Row))) cut->FSelected = !cut->FSelected;
    BtnsEnabled();
    // The tick lives in the cut and not in the item, so Qt sees no change and would not repaint by
    // itself.
    ListBox->viewport()->update();
}

void TWizAddCutType::HideResultLayers() {
    if (!FVeCAD) return;
    // A cut whose FLayer is 0 has no layer to hide.
    for (int32_t i = 0; i < CutTypeList.Count(); ++i)
        if (const int32_t l = CutTypeList.GetItem(i)->FLayer) FVeCAD->Document().LayerPutVisible(l, false);
    FVeCAD->update();
}

// Leaves just the current cut's layer visible among the cut layers; with no current row all of
// them are hidden.
void TWizAddCutType::SelectChanged() {
    if (!FVeCAD) return;
    const TCutTypeObj* selected = CutOf(ListBox->currentItem());
    for (int32_t i = 0; i < CutTypeList.Count(); ++i) {
        const TCutTypeObj* c = CutTypeList.GetItem(i);
        if (c->FLayer) FVeCAD->Document().LayerPutVisible(c->FLayer, c == selected);
    }
    FVeCAD->update();
}

void TWizAddCutType::BtnUpClick() {
    const int32_t row = ListBox->currentRow();
    if (row <= 0) return;
    CutTypeList.Exchange(row, row - 1);
    UpdateList(false);
    // UpdateList puts the selection back on the old index, which now holds the neighbour, so it is
    // moved to follow the cut. The buttons are set again because UpdateList judged them by the old
    // row.
    ListBox->setCurrentRow(row - 1);
    BtnsEnabled();
}

void TWizAddCutType::BtnDownClick() {
    const int32_t row = ListBox->currentRow();
    if (row < 0 || row >= ListBox->count() - 1) return;
    CutTypeList.Exchange(row, row + 1);
    UpdateList(false);
    ListBox->setCurrentRow(row + 1);
    BtnsEnabled();
}

void TWizAddCutType::BtnDeleteClick() {
    const int32_t row = ListBox->currentRow();
    if (row < 0) return;
    if (vcl::MessageDlgCaption("Confirm Deletion", "Are you sure you wish delete this cut?",
                               vcl::mtConfirmation, {vcl::mbYes, vcl::mbNo}) == vcl::mrYes)
        DeleteListItem(row);
    BtnsEnabled();
}

// Removes the cut's drawing layer, then the cut, then its row. The row's pointer is read once at
// the top and not again after the cut has left CutTypeList.
void TWizAddCutType::DeleteListItem(int32_t ItemIndex) {
    TCutTypeObj* cut = CutOf(ListBox->item(ItemIndex));
    if (!cut) return;
    if (cut->FLayer && FVeCAD) {
        dev::TVecad& cad = FVeCAD->Document();
        // LayerEntities returns a separate list of handles, so erasing does not disturb the loop.
        // The layer is emptied before it is deleted.
        for (int32_t h : LayerEntities(cad, cut->FLayer))
            cad.EntityErase(h);
        cad.DeleteLayer(cut->FLayer);
        cut->FLayer = 0;
        cad.Purge(dev::VC_PURGE_ERASED);
        cad.Regen();
    }
    CutTypeList.Delete(cut);
    // takeItem hands the item over to the caller, who has to delete it.
    delete ListBox->takeItem(ItemIndex);
    // The next cut moves up into the same index; after the last row is deleted, the new last row
    // is selected. Deleting row 2 of three selects row 1.
    if (ListBox->count() > 0) ListBox->setCurrentRow(std::min(ItemIndex, ListBox->count() - 1));
    BtnsEnabled();
}

// Empties the layer but keeps it, unlike DeleteListItem, so its handle stays usable for new
// entities.
void TWizAddCutType::ClearLayer(int32_t hLayer) {
    if (!FVeCAD || !hLayer) return;
    dev::TVecad& cad = FVeCAD->Document();
    for (int32_t h : LayerEntities(cad, hLayer))
        cad.EntityErase(h);
    cad.Purge(dev::VC_PURGE_ERASED);
    FVeCAD->update();
}

// Restores the view for a return to this page: the input layer is visible, and of the cut layers
// only the current cut's is.
void TWizAddCutType::BackTrack() {
    if (!FVeCAD) return;
    dev::TVecad& cad = FVeCAD->Document();
    cad.LayerPutVisible(cad.GetLayerByID(FInputLayerID), true);
    for (int32_t i = 0; i < CutTypeList.Count(); ++i) {
        const TCutTypeObj* c = CutTypeList.GetItem(i);
        if (c->FLayer) cad.LayerPutVisible(c->FLayer, false);
    }
    SelectChanged();
}
