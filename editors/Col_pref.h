// TCol_pref: the "Colour Preferences" dialog: text colour, background and style of each token
// letter, on a copy of the editor's colour table.
#pragma once

#include "core/data_types.h"

#include <QDialog>

class QButtonGroup;
class QFrame;
class QLineEdit;
class QTreeWidget;

class TCol_pref : public QDialog {
public:
    static constexpr int32_t HelpContext = 380;

    explicit TCol_pref(QWidget* parent = nullptr);

    // The copy the dialog edits; the caller takes it back on OK.
    TCharData CharData;

    // The letter shown (1 to 12), 0 while none is selected.
    int32_t Selected() const { return FSelected; }
    void Select(int32_t Letter);
    // A press on the "Text Colour" or "Text Background" shape: the colour dialog for that colour.
    void FcolorMouseDown();
    void BcolorMouseDown();
    void StyleClick(int32_t Code);

    QTreeWidget* Tree;
    QFrame* Cols;
    QLineEdit* Example;
    QFrame* Fcolor;
    QFrame* Bcolor;
    QButtonGroup* Style;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowLetter();
    int32_t FSelected = 0;
};
