/*
 * Lets the user pick a token letter from a list and change its text colour, background and font
 * style. Picking a row leads to Select, which keeps the letter in FSelected and shows or hides the
 * panel beside the list. Each edit writes straight into CharData at that index and then calls
 * ShowLetter, which redraws the sample, both colour shapes and the style buttons from the table.
 * CharData has to be filled before the dialog is shown, because showing it selects the first
 * letter and reads its entry.
 */
#include "editors/Col_pref.h"

#include "editors/EditorFormat.h"
#include "platform/app/Application.h"
#include "platform/app/Dialogs.h"
#include "platform/ui/Colors.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

void Fill(QFrame* shape, int32_t colour) {
    shape->setStyleSheet(QString("QFrame { background: %1; border: 1px solid black; }")
                             .arg(vclui::ColorToQColor(colour).name()));
}

} // namespace

TCol_pref::TCol_pref(QWidget* parent) : QDialog(parent) {
    setObjectName("Col_pref");
    setWindowTitle("Colour Preferences");
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    Tree = new QTreeWidget(this);
    Tree->setHeaderHidden(true);
    Tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Letters count from 1, so row 0 holds letter 1 and row 11 holds letter 12; 0 stays free to
    // mean no selection.
    for (int letter = 1; letter <= 12; ++letter)
        Tree->addTopLevelItem(new QTreeWidgetItem({TokenLetters[static_cast<size_t>(letter)]}));
    row->addWidget(Tree);

    Cols = new QFrame(this);
    Cols->setObjectName("Cols");
    auto* cols = new QVBoxLayout(Cols);
    Example = new QLineEdit(Cols);
    Example->setReadOnly(true);
    cols->addWidget(Example);
    // A QFrame has no click signal, so each shape gets the dialog as its event filter and
    // eventFilter picks up the presses.
    auto shape = [this, cols](const char* name, const char* caption) {
        auto* line = new QHBoxLayout;
        auto* frame = new QFrame(Cols);
        frame->setObjectName(name);
        frame->setFixedSize(40, 20);
        frame->installEventFilter(this);
        line->addWidget(frame);
        line->addWidget(new QLabel(caption, Cols));
        cols->addLayout(line);
        return frame;
    };
    Fcolor = shape("Fcolor", "Text Colour");
    Bcolor = shape("Bcolor", "Text Background");
    auto* styleBox = new QGroupBox("Style", Cols);
    auto* styles = new QVBoxLayout(styleBox);
    // The button ids are the style codes 0 to 3: StyleClick receives them, and ShowLetter finds
    // the button to check by them.
    Style = new QButtonGroup(this);
    const char* names[] = {"Regular", "Bold", "Italic", "Bold Italic"};
    for (int code = 0; code < 4; ++code) {
        auto* button = new QRadioButton(names[code], styleBox);
        Style->addButton(button, code);
        styles->addWidget(button);
    }
    cols->addWidget(styleBox);
    row->addWidget(Cols);
    layout->addLayout(row);
    Cols->setVisible(false);

    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this,
            [] { vcl::Application.HelpContext(HelpContext); });
    // No current item gives 0, which hides the panel; otherwise the third row, index 2, becomes
    // letter 3.
    connect(Tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        Select(item != nullptr ? Tree->indexOfTopLevelItem(item) + 1 : 0);
    });
    // idClicked is sent for user clicks only, so the setChecked in ShowLetter does not lead back
    // here.
    connect(Style, &QButtonGroup::idClicked, this, [this](int code) { StyleClick(code); });
    if (parent != nullptr && parent->window() != nullptr) {
        const QRect area = parent->window()->geometry();
        move(area.center() - rect().center());
    }
}

void TCol_pref::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Tree->setCurrentItem(Tree->topLevelItem(0));
    // setCurrentItem sends no signal if the first row is already current, so the panel is
    // refreshed here in any case.
    Select(1);
}

// A number outside 1 to 12, such as 13, becomes 0 and hides the panel. The tree's current row is
// not moved.
void TCol_pref::Select(int32_t Letter) {
    FSelected = Letter >= 1 && Letter <= 12 ? Letter : 0;
    Cols->setVisible(FSelected != 0);
    if (FSelected != 0) ShowLetter();
}

// Indexes the tables with FSelected, so callers make sure first that it is not 0.
void TCol_pref::ShowLetter() {
    Example->setText(TokenLetters[static_cast<size_t>(FSelected)]);
    QPalette p = Example->palette();
    p.setColor(QPalette::Text, vclui::ColorToQColor(CharData.colours[FSelected]));
    p.setColor(QPalette::Base, vclui::ColorToQColor(CharData.backcolours[FSelected]));
    Example->setPalette(p);
    QFont f = Example->font();
    f.setBold(CharData.Styles[FSelected][fsBold]);
    f.setItalic(CharData.Styles[FSelected][fsItalic]);
    Example->setFont(f);
    Fill(Fcolor, CharData.colours[FSelected]);
    Fill(Bcolor, CharData.backcolours[FSelected]);
    if (QAbstractButton* b = Style->button(StyleCode(CharData.Styles[FSelected]))) b->setChecked(true);
}

void TCol_pref::FcolorMouseDown() {
    if (FSelected == 0) return;
    uint32_t colour = static_cast<uint32_t>(CharData.colours[FSelected]);
    // The dialog works on a local value, so a cancelled choice leaves the table as it was.
    if (!vcl::ChooseColor(colour, nullptr, "Text Colour")) return;
    CharData.colours[FSelected] = static_cast<int32_t>(colour);
    ShowLetter();
}

void TCol_pref::BcolorMouseDown() {
    if (FSelected == 0) return;
    uint32_t colour = static_cast<uint32_t>(CharData.backcolours[FSelected]);
    if (!vcl::ChooseColor(colour, nullptr, "Text Background")) return;
    CharData.backcolours[FSelected] = static_cast<int32_t>(colour);
    ShowLetter();
}

void TCol_pref::StyleClick(int32_t Code) {
    if (FSelected == 0) return;
    StyleFromCode(Code, CharData.Styles[FSelected]);
    ShowLetter();
}

bool TCol_pref::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == Fcolor) FcolorMouseDown();
        if (watched == Bcolor) BcolorMouseDown();
    }
    // The press is passed on, not swallowed; any mouse button opens the colour dialog.
    return QDialog::eventFilter(watched, event);
}
