/*
 * Writes three binary records to a file, loads it through a compiled-input source and checks what
 * the source's form shows at each step. The source makes its form inside the main window's MDI
 * area, before a file is given. Loading, reading a record and rewinding each update the form, and
 * destroying the source removes its subwindow.
 */
#include "interpreter/CompiledInput.h"

#include "platform/testing/TestRoot.h"

#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

namespace {

TEST(CompiledInputWindow, ShowsTheFileAndTheRecordsRead) {
    const auto dir = cvtest::MakeTempDir("xncwin");
    const std::string path = (dir / "run.XNC").string();
    {
        // The inner block closes the stream, so the bytes are all on disk before LoadFile opens
        // the path.
        std::ofstream out(path, std::ios::binary);
        TCNC_dataF record;
        record.G = 1;
        for (int i = 0; i < 3; ++i) {
            const auto bytes = record.ToBytes();
            out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        }
    }
    QMainWindow main;
    auto* area = new QMdiArea(&main);
    main.setCentralWidget(area);
    main.show();

    auto source = std::make_unique<TCompiledInput>(&main);
    TCompiledInputForm* form = source->Form();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(area->subWindowList().size(), 1);
    EXPECT_EQ(form->windowTitle(), "Compiled Input");
    EXPECT_EQ(form->size(), QSize(400, 65));
    EXPECT_EQ(form->Panel0->width(), 150);
    EXPECT_TRUE(source->Visible());

    std::string name = path;
    ASSERT_TRUE(source->LoadFile(name));
    EXPECT_EQ(area->subWindowList().front()->windowTitle().toStdString(), "Compiled Input - " + path);
    // The bar's range is 360 for three records, 120 apiece, so the single record read below moves
    // it to 120.
    EXPECT_EQ(form->progBar->maximum(), 360);
    TCNC_dataF record;
    ASSERT_TRUE(source->GetNextBlock(record));
    EXPECT_EQ(form->progBar->value(), 120);
    EXPECT_EQ(form->Panel0->text(), "Current Line = 1");
    source->Rewind();
    EXPECT_EQ(form->progBar->value(), 0);
    EXPECT_EQ(form->Panel0->text(), "Current Line = 0");

    source.reset();
    EXPECT_TRUE(area->subWindowList().isEmpty()) << "the window goes with the source";
}

} // namespace
