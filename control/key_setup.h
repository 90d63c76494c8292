// TKey_def_form: the "Axis Key Definition" dialog that assigns keyboard keys to the jog, feed and
// spindle functions of every control panel, kept in the main INI section "Jog Keys".
#pragma once

#include <QDialog>

#include <cstdint>

#include "core/data_types.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace vcl {
class TCustomIniFile;
}

// Reads (writes) the twelve keys of "Jog Keys" into (from) the record; a missing key reads as 0.
void ReadJogKeys(vcl::TCustomIniFile& Ini, TJogKeyDefinitions& Keys);
void WriteJogKeys(vcl::TCustomIniFile& Ini, const TJogKeyDefinitions& Keys);

// The dialog edits the record it is given in place, so the panels holding the same pointer use a new
// key at once; only "Close" writes the keys to the INI. A function button's tag is its slot + 1, the
// field showing its key has the tag + 20.
class TKey_def_form : public QDialog {
public:
    // Reads "Jog Keys" of Ini (may be null) into Keys, which must outlive the dialog.
    TKey_def_form(PTJogKeyDefinitions Keys, vcl::TCustomIniFile* Ini, QWidget* parent = nullptr);

    PTJogKeyDefinitions PAxisKeys;
    int32_t UpKey = 0; // tag of the armed button, 0 when none

    void SetFourthAxis(bool On);
    // Arms the function button with this tag.
    void FunctionButtonClick(int32_t Tag);
    // A key pressed anywhere in the dialog: assigned to the armed function when it has a name.
    void FormKeyDown(uint16_t Key);
    void FormKeyUp();
    void CloseClick();
    void ShowKeys();

    QPushButton* Button(int32_t Tag) const;
    QLineEdit* Field(int32_t Tag) const;
    QLabel* Hint() const { return FHint; }
    QGroupBox* FourthAxisGroup() const { return FFourthAxisGroup; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    vcl::TCustomIniFile* FIni;
    QLabel* FHint = nullptr;
    QGroupBox* FFourthAxisGroup = nullptr;
};
