// The "Tool and Offset Editor": the work offsets, the machine's tools and the tool library, edited
// in place through the records' setters so the control core hears of every change at once. Its menu
// "Offsets / Tooling" loads, saves, backs up, restores and prints the three lists.
#pragma once

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "core/data_types.h"

class QAction;
class QComboBox;
class QFormLayout;
class QKeyEvent;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QTabWidget;
class TCalculator;
class TKStringGrid;
class TOffsetOffset;
class TSpinSliderEdit;
class TToolData;
class TToolOffsets;
class TWorkOffsetData;
class TWorkOffsetSelect;
class TWorkOffsets;

namespace OffsetEditorText {
// "[ToolDef T<n> D<diameter>" and the description and type comment lines, values in display units.
std::string ToolClipboard(int32_t N, const TToolData& Tool, TUnits Units);
// "(WorkOffset: Description: ..." and "(WorkOffset: X=.. Y=.. Z=.." lines.
std::string WorkOffsetClipboard(const TWorkOffsetData& Offset, TUnits Units);
// The library sort's comparison of two numeric cells: the difference x 1000, rounded, negated for
// a descending sort; 0 when either is no number.
int32_t CompareNumberCells(const std::string& A, const std::string& B, bool Descending);
// The swap submenu's entry for tool N.
std::string SwapEntry(int32_t N, const TToolData& Tool);
} // namespace OffsetEditorText

class TWorkOffsetEditor : public QWidget {
public:
    explicit TWorkOffsetEditor(QWidget* parent = nullptr);
    ~TWorkOffsetEditor() override;

    // Work grid columns.
    enum { wActiveCol, wDescriptionCol, wXOffsetCol, wYOffsetCol, wZOffsetCol };
    // Tool and library grid columns.
    enum {
        ToolNoCol,
        ActiveCol,
        DescriptionCol,
        ZOffsetCol,
        DiameterCol,
        TypeCol,
        LengthCol,
        FluteCol,
        ToolAngleCol
    };

    TWorkOffsets* WorkOffsets = nullptr;
    TToolOffsets* ToolOffsets = nullptr;
    TToolOffsets* LibraryOffsets = nullptr;
    EDatumNotify OnDatumNotify;
    EDatumNotify OnToolDatumNotify;
    std::function<void(void* Sender)> OnRestoreOffsets;
    std::string MachineName;
    std::string MachSNO = "H00000/000";

    TUnits Units() const { return FUnits; }
    void SetUnits(TUnits Value);
    bool VROffsets() const { return FVROffsets; }
    void SetVROffsets(bool Flag);
    int32_t CurrentPage() const { return FCurrentPage; }
    void SetCurrentPage(int32_t N);
    void Initialise();
    void UpdateWorkTable();
    void UpdateToolTable();
    void UpdateLibraryTable();
    void UpdateStatus();

    // ---- Actions (buttons, menus, keys) ----
    void ActivateWorkOffset(int32_t Row);
    void NewWorkOffset();
    void DeleteWorkOffset(bool Shift);
    void SetDatum(int32_t Axis);
    void SetAllDatums();
    void OffsetDatum(int32_t Axis);
    void ChangeToSelectedTool();
    void SetToolDatum();
    void CopyTool();
    void PasteTool();
    void CopyOffset();
    void PasteOffset();
    void SwapTools(int32_t A, int32_t B);
    void InsertLibraryTool();
    void SaveToolToLibrary();
    void AddLibraryTool();
    void DeleteLibraryTool(bool Shift);
    // A header click: ascending, descending on the next click; then the list follows.
    void SortLibrary(int32_t Col);
    // Reorders the library after the grid sorted it: row i shows the record named in its "No." cell.
    void LibrarySorted();
    void BuildSwapMenu();
    // Opens the value pop-up of the cell; Key the character that opened it (0 for a click or Enter).
    void EditCell(TKStringGrid* Grid, int32_t Col, int32_t Row, char Key);

    // ---- Menu "Offsets / Tooling" ----
    void LoadList(int32_t Which); // 0 work offsets, 1 tooling, 2 library
    void SaveList(int32_t Which);
    void LoadAll();
    void SaveAs();
    void Backup();
    void Restore();
    void PrintAll();
    // The one backup routine of the editor and the main window; reports a failure, true on success.
    bool BackupOffsetsTo(const std::string& FileName);

    QTabWidget* PageControl = nullptr;
    TKStringGrid* WorkGrid = nullptr;
    TKStringGrid* ToolGrid = nullptr;
    TKStringGrid* LibraryGrid = nullptr;
    TKStringGrid* CurrentGrid = nullptr;
    QMenuBar* MenuBar = nullptr;
    QMenu* OffsetsMenu = nullptr;
    QMenu* WorkPopup = nullptr;
    QMenu* LibraryPopup = nullptr;
    QMenu* ToolPopup = nullptr;
    QMenu* SwapMenu = nullptr;
    QAction* AdvancedItem = nullptr;
    QAction* PrintAllItem = nullptr;
    QAction* PasteToolItem = nullptr;
    QAction* PasteOffsetItem = nullptr;
    QMenu* ListMenus[3] = {};
    QAction* LoadAllItem = nullptr;
    QLabel* FileNameStat = nullptr;
    QLabel* MachineStat = nullptr;
    TSpinSliderEdit* ValueX = nullptr;
    TSpinSliderEdit* ValueY = nullptr;
    TSpinSliderEdit* ValueZ = nullptr;
    QLabel* WorkDescription = nullptr;
    QPushButton* DatumButt[3] = {};
    QPushButton* OffsetButt[3] = {};
    QPushButton* SetAll = nullptr;
    QPushButton* ActivateButt = nullptr;
    QLabel* ToolNoLabel = nullptr;
    QLabel* ToolDescription = nullptr;
    TSpinSliderEdit* ToolZValue = nullptr;
    TSpinSliderEdit* ToolDiameterValue = nullptr;
    TSpinSliderEdit* ToolLengthValue = nullptr;
    TSpinSliderEdit* ToolFluteValue = nullptr;
    TSpinSliderEdit* ToolAngleValue = nullptr;
    QComboBox* ChooseCutter = nullptr;
    QLabel* CutterPicture = nullptr;
    QFormLayout* ToolForm = nullptr;
    QPushButton* ChangeToolButt = nullptr;
    QPushButton* ToolDatumButt = nullptr;
    // False while a description cell is edited: Insert and Delete then belong to the text.
    bool AllowDelete = true;
    std::unique_ptr<TToolData> CopyToolData;
    std::unique_ptr<TWorkOffsetData> CopyWorkData;
    std::unique_ptr<TToolOffsets> OldToolList;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // F1 opens the help of the page on show.
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildMenu();
    QWidget* BuildWorkPage();
    QWidget* BuildToolPage();
    QWidget* BuildLibraryPage();
    TKStringGrid* MakeToolGrid(QWidget* parent, bool Library);
    void FillToolRows(TKStringGrid* Grid, TToolOffsets* List, bool MarkCurrent);
    void FillWorkPanel();
    void FillToolPanel();
    // The side view of the cutter type (none for an undefined tool).
    void ShowCutterPicture(int Type);
    void SizeColumns();
    bool GridKey(TKStringGrid* Grid, QKeyEvent* Key);
    void GridMouse(TKStringGrid* Grid, QEvent* Event);
    bool ChooseFile(bool Save, const std::string& Title, const std::string& Start, std::string& File);
    bool IsFanucWork() const;
    TToolOffsets* PageToolList() const;

    TUnits FUnits = Metric;
    bool FVROffsets = false;
    int32_t FCurrentPage = 0;
    bool FFilling = false;
    bool FSizing = false;
    // The calculator button of an edit opens the calculator at the button with the edit's text.
    void UseCalculator(TSpinSliderEdit* Edit);
    QPushButton* NewHelpButton(QWidget* Page);
    std::unique_ptr<TCalculator> Calculator;
    std::unique_ptr<TWorkOffsetSelect> OffsetForm;
    std::unique_ptr<TOffsetOffset> OffsetOffsetForm;
    int32_t FDragRow = -1;
    bool FDragging = false;
    QPoint FDragStart;
    bool FHasPrinter = false;
};
