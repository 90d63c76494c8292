// TEdgeCamForm: the "EdgeCAM Input" window of the EdgeCAM source: the file's header text, the tools it
// defines and the reading progress.
#pragma once

#include <QWidget>

#include <cstdint>
#include <string>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QSplitter;
class QStatusBar;
class QTableWidget;

class TEdgeCamForm : public QWidget {
public:
    explicit TEdgeCamForm(QWidget* owner);

    // Empty tool table (header and one empty row) and empty header text.
    void Reset();
    void AddToolDef(const std::string& ToolNo, const std::string& ToolType, const std::string& TDiameter,
                    const std::string& TLength);
    // Columns keep their proportions and fill the grid.
    void ResizeCols();
    // Shows the last lines of the header text.
    void ScrollHorzToEnd();
    void AppendHeader(const std::string& Line);
    void SetCaption(const std::string& Caption);
    // Closes the window for good, with its frame.
    void Release();

    QProgressBar* ProgBar = nullptr;
    QStatusBar* LineStatus = nullptr;
    QLabel* Panel0 = nullptr;
    QLabel* Panel1 = nullptr;
    QPlainTextEdit* HeaderMemo = nullptr;
    QTableWidget* ToolGrid = nullptr;
    QSplitter* Splitter = nullptr;
    int32_t ToolCount = 0;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* FFrame = nullptr;
};
