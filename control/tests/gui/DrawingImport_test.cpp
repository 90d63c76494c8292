#include "control/main_form3_2.h"
#include "control/tests/support/MainWindowTesting.h"

#include "control/base.h"
#include "core/MaterialEditor.h"
#include "core/MaterialList.h"
#include "core/OffsetData.h"
#include "core/Read_Machinedata_file.h"
#include "core/ToolOffsets.h"

#include "platform/testing/Artifacts.h"

#include <QApplication>
#include <QDialog>
#include <QScopeGuard>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class DrawingImport : public cvtest::MainWindowTest {};

TEST_F(DrawingImport, InfoProcAnswersFromTheToolsMaterialAndMachine) {
    Start();
    TBaseForm& core = *BaseForm;
    TToolOffsets& tools = *core.ToolOffsets;
    tools.AllowCountChange = true; // the sample machine keeps a fixed table of 20
    tools.SetCount(3);
    ASSERT_EQ(tools.Count(), 3);
    for (int32_t n = 1; n <= 3; ++n) {
        tools.Items(n)->SetDiameter(2.0 * n);
        tools.Items(n)->SetDescription("T" + std::to_string(n));
    }
    TMaterialData* material = core.Materials ? core.Materials->CurrentData() : nullptr;
    ASSERT_NE(material, nullptr);
    material->SetStepDown(50);
    material->SetFeed(800);
    material->SetSpeed(12000);
    const auto& cap = core.MachData->Machine_Capability;

    struct {
        int32_t code;
        double value;
        const char* text;
    } const cases[] = {
        {0, core.Units() == Metric ? 1.0 : 0.0, ""},
        {1, cap.Travel_X_pos - cap.Travel_X_neg, ""},
        {3, cap.Travel_Z_pos - cap.Travel_Z_neg, ""},
        {1002, 4, "T2"},
        {1005, 0, "T3"}, // past the table: 0 and the last tool's text
        {2002, 2, ""},
        {2005, 3, ""}, // the last tool's diameter
        {3001, 800, ""},
        {4007, 12000, ""},
        {9000, 50, ""},
        {1000, -7, ""}, // not answered
        {2000, -7, ""},
        {9001, -7, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        double value = -7;
        std::string text = "stale";
        form->InfoProc(c.code, value, text);
        EXPECT_DOUBLE_EQ(value, c.value);
        EXPECT_EQ(text, c.text);
    }
}

TEST_F(DrawingImport, ADrawingHookTakesTheFileWhenSet) {
    Start();
    std::string seen;
    form->OnDrawingWizard = [&](const std::string& name) { seen = name; };
    form->OpenDXF("/some/drawing.dxf");
    EXPECT_EQ(seen, "/some/drawing.dxf");
}

TEST_F(DrawingImport, OpeningADrawingBringsUpTheWizardOnIt) {
    Start();
    const std::string drawing = (dataDir / "samples" / "BRACKET.DXF").string();
    bool seen = false, material = false;
    QTimer::singleShot(0, [&] {
        // The material selector first; OK goes on to the wizard.
        auto* selector = dynamic_cast<TMaterialSelector*>(QApplication::activeModalWidget());
        ASSERT_NE(selector, nullptr);
        material = true;
        QTimer::singleShot(0, [&] {
            auto* wizard = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(wizard, nullptr);
            const auto closer = qScopeGuard([&] { wizard->reject(); });
            EXPECT_EQ(wizard->windowTitle(), "Drawing Import CAM");
            auto* next = wizard->findChild<QWidget*>("BtnNext");
            ASSERT_NE(next, nullptr);
            ASSERT_TRUE(cvtest::WaitFor([&] { return next->isEnabled(); }, 10000)) << "the layers are listed";
            cvtest::SaveScreenshot(*wizard, "DrawingImport_wizard");
            seen = true;
        });
        selector->accept();
    });
    form->OpenDXF(drawing);
    EXPECT_TRUE(material);
    EXPECT_TRUE(seen);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the wizard is gone";
}

TEST_F(DrawingImport, CancellingTheMaterialOpensNoWizard) {
    Start();
    int modals = 0;
    QTimer::singleShot(0, [&] {
        auto* selector = dynamic_cast<TMaterialSelector*>(QApplication::activeModalWidget());
        ASSERT_NE(selector, nullptr);
        ++modals;
        QTimer::singleShot(0, [&] { modals += QApplication::activeModalWidget() != nullptr ? 10 : 0; });
        selector->reject();
    });
    form->OpenDXF((dataDir / "samples" / "BRACKET.DXF").string());
    QApplication::processEvents();
    EXPECT_EQ(modals, 1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
