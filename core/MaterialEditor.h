// The "Material Editor" over the materials table and the "Choose a material ..." selector shown
// before a drawing is imported.
#pragma once

#include <QDialog>
#include <string>

#include "core/data_types.h"

class QComboBox;
class QLabel;
class QPushButton;
class TKStringGrid;
class TMaterialList;

// The values a cell edit stores, cleaned and held in the editor's limits.
namespace MaterialCells {
// Step-down percentage: 1 to 2000; unreadable text gives 1.
double StepDown(const std::string& Text);
// Feed in display units to mm/min, held between MinF and MaxF.
double Feed(const std::string& Text, TUnits Units, double MinF, double MaxF);
// Spindle speed held between MinS and MaxS, rounded to a whole number.
double Speed(const std::string& Text, double MinS, double MaxS);
} // namespace MaterialCells

class TMaterialEditor : public QDialog {
public:
    explicit TMaterialEditor(QWidget* parent = nullptr);
    ~TMaterialEditor() override;

    enum { DescriptionCol = 0, FeedCol = 1, SpeedCol = 2, StepDownCol = 3 };

    TUnits Units() const { return FUnits; }
    void SetUnits(TUnits Value);
    const std::string& FileName() const { return FFileName; }
    void SetFileName(const std::string& Value);

    TMaterialList* Materials = nullptr;
    double MaxF = 99999, MinF = 0, MaxS = 99999, MinS = 0;

    TKStringGrid* MatGrid = nullptr;
    QPushButton* AddButton = nullptr;
    QPushButton* DeleteButton = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QLabel* FileNameStat = nullptr;
    QLabel* Status = nullptr;

    // Fills the grid from the list (the showing step).
    void FillGrid();
    // Ends an in-place edit of row r: the cleaned value goes into material r + 1.
    void CellEdited(int32_t Col, int32_t Row, const std::string& Text);
    void AddMaterial();
    // Asks first unless Shift is held.
    void DeleteMaterial(bool Shift);
    void UpdateStatus();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CommitPending();
    void SizeColumns();
    TUnits FUnits = Metric;
    std::string FFileName;
    int32_t FPendingCol = -1, FPendingRow = -1;
    std::string FPendingText;
};

class TMaterialSelector : public QDialog {
public:
    explicit TMaterialSelector(QWidget* parent = nullptr);

    TUnits Units() const { return FUnits; }
    void SetUnits(TUnits Value) { FUnits = Value; }
    TMaterialList* Materials = nullptr;

    QComboBox* MaterialSelectorCombo = nullptr;
    QLabel* Description = nullptr;
    QLabel* Feed = nullptr;
    QLabel* Speed = nullptr;
    QLabel* Stepdown = nullptr;

    void ChoiceChanged(int Index);

protected:
    void showEvent(QShowEvent* event) override;

private:
    TUnits FUnits = Metric;
};
