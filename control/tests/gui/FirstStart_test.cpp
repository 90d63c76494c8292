// A first start as a new user meets it: an empty home and all-users folder, the data folder beside the
// program as the build made it, and the menus driven with the mouse.
#include "control/main_form3_2.h"
#include "control/tests/support/MainWindowTesting.h"

#include "control/base.h"
#include "core/BasicInput.h"
#include "core/MaterialEditor.h"
#include "core/MaterialList.h"
#include "core/ToolOffsets.h"
#include "core/WorkOffsets.h"
#include "core/kstrgrid.h"
#include "interpreter/CycleExpand.h"
#include "platform/testing/Artifacts.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"

#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QToolBar>
#include <QtTest/QTest>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <regex>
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

    // Moves the pointer onto the control and clicks it, as a user does.
    static void Press(QWidget* control) {
        ASSERT_NE(control, nullptr);
        ASSERT_TRUE(control->isVisible() && control->isEnabled()) << control->objectName().toStdString();
        const QPoint middle = control->rect().center();
        QTest::mouseMove(control, middle);
        QTest::mouseClick(control, Qt::LeftButton, {}, middle);
    }
    QWidget* ToolButton(const char* toolbar, const char* command) {
        return form->Toolbar(toolbar)->widgetForAction(Cmd(command));
    }

    // What the user does next, once the screen is ready for it.
    struct Step {
        std::function<bool()> ready;
        std::function<void()> act;
    };
    // Runs the steps in order from a polling timer, each when it is ready: the commands they answer
    // run their own loops (modal windows), so nothing here waits inside them.
    void RunSteps(std::vector<Step> steps) {
        auto* poll = new QTimer(form.get());
        auto queue = std::make_shared<std::vector<Step>>(std::move(steps));
        auto busy = std::make_shared<bool>(false);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, queue, busy] {
            if (*busy || queue->empty() || !queue->front().ready()) return;
            *busy = true;
            const Step step = queue->front();
            queue->erase(queue->begin());
            step.act();
            *busy = false;
            if (queue->empty()) poll->deleteLater();
        });
        poll->start(20);
    }
    // The modal window of kind T with this title (any title when empty), when it is up.
    template <class T> static T* Modal(const QString& title = {}) {
        auto* window = dynamic_cast<T*>(QApplication::activeModalWidget());
        if (window == nullptr || !window->isVisible()) return nullptr;
        return title.isEmpty() || window->windowTitle() == title ? window : nullptr;
    }
    // Once the modal window of kind T is up, act on it.
    template <class T> void OnModal(std::function<void(T&)> act) {
        RunSteps({{[] { return Modal<T>() != nullptr; }, [act] { act(*Modal<T>()); }}});
    }

    std::vector<std::pair<std::string, std::string>> shipped;
};

} // namespace

TEST_F(FirstStart, TheShippedMaterialsOffsetsAndToolsAreThere) {
    cvtest::ScriptedDialogs dialogs;
    dialogs.Input("Enter Password:", "cutvane");
    Start();
    TBaseForm& core = *BaseForm;
    // The machine list with the sample machine's definition, and the canned cycles' script.
    EXPECT_NE(form->windowTitle().toStdString().find(" - WRENBENCH"), std::string::npos);
    EXPECT_TRUE(fs::exists(TCycleExpand::CyclesFileName()));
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

namespace {

// Every number of the words with this letter in an NC text (F600, S4500, F0.000 ...).
std::vector<double> WordValues(const std::string& text, char letter) {
    std::vector<double> values;
    const std::regex word(std::string("(^|[^A-Z])") + letter + "([0-9]*\\.?[0-9]+)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), word); it != std::sregex_iterator(); ++it)
        values.push_back(std::stod((*it)[2].str()));
    return values;
}

} // namespace

TEST_F(FirstStart, ADrawingOpenedFromTheMenuBecomesTheProgramThatRuns) {
    cvtest::ScriptedDialogs dialogs;
    const fs::path drawing = work / "BRACKET.DXF";
    fs::copy_file(cvtest::ShippedDataDir() / "samples" / "BRACKET.DXF", drawing);
    dialogs.OpenFile(drawing.string());
    Start();

    // The material first: the shipped ones are offered, the first chosen with its OK.
    int offered = 0;
    OnModal<TMaterialSelector>([&](TMaterialSelector& selector) {
        offered = selector.MaterialSelectorCombo->count();
        cvtest::SaveScreenshot(selector, "FirstStart_material_choice");
        QPushButton* ok = nullptr;
        for (QPushButton* b : selector.findChildren<QPushButton*>())
            if (b->text().remove('&') == "OK") ok = b;
        Press(ok);
    });
    // The wizard: layers, billet, a follow cut of the whole drawing, the post page, Post Output.
    bool posted = false;
    QPointer<QDialog> wizard;
    auto button = [&](const char* name) -> QPushButton* {
        return wizard ? wizard->findChild<QPushButton*>(name) : nullptr;
    };
    auto usable = [&](const char* name) {
        QPushButton* b = button(name);
        return b != nullptr && b->isVisible() && b->isEnabled();
    };
    auto press = [&](const char* name) { return [&, name] { Press(button(name)); }; };
    RunSteps({
        {[&] {
             wizard = Modal<QDialog>("Drawing Import CAM");
             return usable("BtnNext"); // the layers are listed
         },
         press("BtnNext")},                                    // billet
        {[&] { return usable("BtnNext"); }, press("BtnNext")}, // cut list
        {[&] { return usable("BtnAdd1"); }, press("BtnAdd1")},
        {[&] { return usable("BtnSelectAll"); }, press("BtnSelectAll")},
        {[&] { return usable("BtnOK"); }, press("BtnOK")},
        {[&] { return usable("BtnNext"); }, press("BtnNext")}, // post page
        {[&] { return usable("PostOutputButt"); }, press("PostOutputButt")},
        {[] { return true; },
         [&] {
             // A follow cut runs on the drawing's own edge, past the drawing-sized billet: the
             // warning keeps the wizard open until "OK".
             if (wizard && wizard->isVisible()) {
                 cvtest::SaveScreenshot(*wizard, "FirstStart_wizard_post");
                 Press(button("BtnNext"));
             }
             posted = wizard && wizard->result() == QDialog::Accepted;
         }},
    });
    ClickMenuPath({"File", "Open..."});
    ASSERT_TRUE(cvtest::WaitFor([&] { return posted; }, 60000));
    EXPECT_EQ(offered, 7);

    // The posted program, with the material's feeds and speeds, is the main window's program.
    const fs::path program = work / "BRACKET.fnc";
    const std::string text = Bytes(program);
    ASSERT_FALSE(text.empty()) << "posted beside the drawing";
    const std::vector<double> feeds = WordValues(text, 'F'), speeds = WordValues(text, 'S');
    ASSERT_FALSE(feeds.empty());
    ASSERT_FALSE(speeds.empty());
    for (double f : feeds)
        EXPECT_GT(f, 0) << "every cut has a feed";
    for (double s : speeds)
        EXPECT_GT(s, 0);
    EXPECT_EQ(BaseForm->MainCNCFileName(), program.string());
    EXPECT_EQ(Field("FileStat"), " BRACKET.fnc ");
    ASSERT_NE(BaseForm->theInput, nullptr);
    EXPECT_NE(BaseForm->theInput->GetLineNumber(1).find("Morvane DXF Importer"), std::string::npos)
        << BaseForm->theInput->GetLineNumber(1);
    cvtest::SaveScreenshot(*form, "FirstStart_posted");

    // With the drawing output chosen, Start runs it to its end, every cut fed.
    ASSERT_NO_FATAL_FAILURE(Press(ToolButton("Toolbar_output", "sim2d3d_Output")));
    ASSERT_TRUE(cvtest::WaitFor(
        [&] {
            return qobject_cast<QToolButton*>(ToolButton("Toolbar_output", "sim2d3d_Output"))->isChecked();
        },
        20000));
    bool finished = false;
    BaseForm->OnFinish() = [&](void* Sender) {
        finished = true;
        form->InputFinished(Sender);
    };
    ASSERT_NO_FATAL_FAILURE(Press(ToolButton("Toolbar_File_Control", "startbutton")));
    EXPECT_EQ(BaseForm->FCycleState, csRunning);
    ASSERT_TRUE(cvtest::WaitFor([&] { return finished && BaseForm->FCycleState == csStopped; }, 90000))
        << Field("MessageStat");
    EXPECT_EQ(Field("MessageStat"), "   ");
    EXPECT_FALSE(dialogs.WasShown("Feed Error"));
    cvtest::SaveScreenshot(*form, "FirstStart_run_ended");
}
