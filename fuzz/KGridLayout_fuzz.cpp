// The string grid's column layout read from text lines: a layout file of any content, loaded with
// each of the three load options into a grid that has rows and columns. It may refuse a value with
// a conversion error or a duplicate name, but must not crash, and the grid stays consistent: every
// column has one cell per row, the visible places are 0..n-1 and the base grid shows them all.
#include "fuzz/support/FuzzSupport.h"

#include "core/kstrgrid.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/StringList.h"

#include <QApplication>

#include <cstdlib>
#include <string_view>

namespace {

// The widgets need an application; it lives until the process ends and is never destroyed, since
// destroying it among the exit handlers would run after the objects it needs.
void App() {
    static int argc = 1;
    static char name[] = "KGridLayout_fuzz";
    static char* argv[] = {name, nullptr};
    static bool made = false;
    if (made) return;
    made = true;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
}

void CheckGrid(TKStringGrid& grid) {
    for (int32_t i = 0; i < grid.Columns().Count(); ++i)
        for (int32_t r = 0; r < grid.RowCount(); ++r)
            (void)grid.Columns()[i]->Values(r);
    TKGridColumnList& visible = grid.VisibleColumns();
    for (int32_t i = 0; i < visible.Count(); ++i)
        cvfuzz::Check(visible[i]->GridIndex() == i && visible[i]->Visible());
    cvfuzz::Check(grid.ColCount() == visible.Count());
    cvfuzz::Check(grid.FixedCols() <= std::max(0, visible.Count() - 1));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    cvfuzz::Setup();
    App();
    vcl::TStringList lines;
    const std::string text = cvfuzz::Text(Data, Size);
    std::string_view rest = text;
    while (!rest.empty() && lines.Count() < 4000) {
        const size_t end = rest.find('\n');
        lines.Add(std::string(rest.substr(0, end)));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    for (TKColumnsLoadOptions option : {loUpdate, loAddUpdate, loRenew}) {
        TKStringGrid grid;
        for (const char* name : {"Tool", "Dia", "Len"}) {
            TKGridColumn* c = grid.Columns().Add();
            c->SetName(name);
        }
        grid.SetFixedCols(1);
        grid.SetRowCount(3);
        grid.SetCells(0, 1, "b");
        try {
            grid.Columns().LoadFromStrings(lines, option);
        } catch (const vcl::EConvertError&) {
        } catch (const EKGridError&) {
        } catch (const EKGridColumnsError&) {
        }
        cvfuzz::Check(!grid.Updating());
        CheckGrid(grid);
        // What was loaded saves and loads again the same way.
        vcl::TStringList saved;
        grid.Columns().SaveToStrings(saved);
        TKStringGrid again;
        try {
            again.Columns().LoadFromStrings(saved, loRenew);
            cvfuzz::Check(again.Columns().Count() <= grid.Columns().Count());
        } catch (const EKGridColumnsError&) {
        } catch (const vcl::EConvertError&) {
        }
        CheckGrid(again);
    }
    return 0;
}
