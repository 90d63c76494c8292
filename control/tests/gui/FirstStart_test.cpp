// A first start as a new user meets it: an empty home and all-users folder, the data folder beside the
// program as the build made it, and the menus driven with the mouse.
#include "control/main_form3_2.h"
#include "control/tests/support/MainWindowTesting.h"

#include "control/base.h"
#include "core/MaterialEditor.h"
#include "core/MaterialList.h"
#include "core/ToolOffsets.h"
#include "core/WorkOffsets.h"
#include "core/kstrgrid.h"
#include "platform/testing/Artifacts.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Reads every shipped file it is handed back byte for byte, so a test can see the data folder kept.
std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class FirstStart : public cvtest::MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // Nothing of an earlier start or an installer: the program finds only what the build made.
        fs::remove_all(cvtest::TestRoot() / "common");
        unsetenv("CUTVANE_DATA_DIR");
        for (const char* name : {"Cutvane6.MAT", "AllOffsets.MOF", "cycles.ini", "Machine List.ini"})
            shipped.emplace_back(name, Bytes(cvtest::ShippedDataDir() / name));
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        for (const auto& [name, bytes] : shipped)
            EXPECT_EQ(Bytes(cvtest::ShippedDataDir() / name), bytes) << name << " beside the program is kept";
    }

    // Clicks the menu bar entry and then each item of the path in the menus it opens, as a user does.
    void ClickMenuPath(const std::vector<QString>& path) {
        QMenuBar* bar = form->menuBar();
        QWidget* from = bar;
        QMenu* menu = nullptr;
        for (const QString& text : path) {
            QAction* item = nullptr;
            const QList<QAction*> actions = menu ? menu->actions() : bar->actions();
            for (QAction* a : actions)
                if (a->text().remove('&') == text) item = a;
            ASSERT_NE(item, nullptr) << text.toStdString();
            const QRect box = menu ? menu->actionGeometry(item) : bar->actionGeometry(item);
            QTest::mouseMove(from, box.center());
            QTest::mouseClick(from, Qt::LeftButton, {}, box.center());
            if (!item->menu()) return;
            menu = item->menu();
            ASSERT_TRUE(cvtest::WaitFor([&] { return menu->isVisible(); }, 5000)) << text.toStdString();
            from = menu;
        }
    }

    // Runs act once on the first modal window of kind T, polled from the event loop, so that the
    // command that shows it may be inside its own loop by then.
    template <class T> void OnModal(std::function<void(T&)> act) {
        auto* poll = new QTimer(form.get());
        QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
            auto* window = dynamic_cast<T*>(QApplication::activeModalWidget());
            if (window == nullptr || !window->isVisible()) return;
            poll->stop();
            poll->deleteLater();
            act(*window);
        });
        poll->start(20);
    }

    std::vector<std::pair<std::string, std::string>> shipped;
};

} // namespace

TEST_F(FirstStart, TheShippedMaterialsOffsetsAndToolsAreThere) {
    cvtest::ScriptedDialogs dialogs;
    dialogs.Input("Enter Password:", "cutvane");
    Start();
    TBaseForm& core = *BaseForm;
    // The sample machine's offsets and tools, as shipped: G54 holds the sample program's datum.
    ASSERT_GE(core.WorkOffsets->Count(), 1);
    EXPECT_EQ(core.WorkOffsets->Items(1)->Description, "G54");
    EXPECT_DOUBLE_EQ(core.WorkOffsets->Items(1)->XVR, -175);
    ASSERT_GE(core.ToolOffsets->Count(), 1);
    EXPECT_GT(core.ToolOffsets->Items(1)->Diameter(), 0) << "the first tool can cut";

    // The materials editor, reached through Setup > Materials, lists the seven shipped materials.
    std::vector<std::string> rows;
    OnModal<TMaterialEditor>([&](TMaterialEditor& editor) {
        cvtest::SaveScreenshot(editor, "FirstStart_materials");
        for (int32_t r = 0; r < editor.MatGrid->RowCount(); ++r)
            rows.push_back(editor.MatGrid->Cells(TMaterialEditor::DescriptionCol, r) + " | " +
                           editor.MatGrid->Cells(TMaterialEditor::FeedCol, r));
        QTest::mouseClick(editor.CancelButton, Qt::LeftButton);
    });
    ClickMenuPath({"Setup", "Materials", "Edit Materials..."});
    ASSERT_TRUE(cvtest::WaitFor([&] { return !rows.empty(); }, 10000));
    ASSERT_EQ(rows.size(), 7u) << (rows.empty() ? "" : rows.front());
    EXPECT_EQ(rows.front().rfind("Aluminium - 6mm Slot Mill | 600", 0), 0u) << rows.front();
    ASSERT_NE(core.Materials->CurrentData(), nullptr);
    EXPECT_GT(core.Materials->CurrentData()->Feed(), 0);
    cvtest::SaveScreenshot(*form, "FirstStart_mainwindow");

    // The copies live in the all-users folder, where the program keeps its settings and saves them.
    const fs::path common = cvtest::TestRoot() / "common/Morvane";
    EXPECT_EQ(Bytes(common / "Cutvane6.MAT"), Bytes(cvtest::ShippedDataDir() / "Cutvane6.MAT"));
    EXPECT_EQ(Bytes(common / "AllOffsets.MOF"), Bytes(cvtest::ShippedDataDir() / "AllOffsets.MOF"));
}
