// The two windows that host the view: their Simulation menus and what the items do.
#include "sim3d/Draw2D3DContainer.h"
#include "sim3d/MorvisContainer.h"

#include "platform/testing/Artifacts.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/ui/ChildWindows.h"
#include "sim3d/tests/support/MainSettingsFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

void AcceptNextModal() {
    QTimer::singleShot(50, [] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->accept();
    });
}

QAction* ByName(QObject& w, const char* name) {
    return w.findChild<QAction*>(name);
}

} // namespace

TEST(ViewContainers, MachineWindowMenuAndItsItems) {
    cvtest::ScriptedDialogs dialogs;
    TMorvisContain w(nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(w.windowTitle().toStdString(), "Morvane VR");
    EXPECT_EQ(w.Simulation->title().toStdString(), "Simu&lation");
    EXPECT_EQ(vclui::MenuGroup(w.Simulation), 3);
    EXPECT_EQ(vclui::MergeMenus(&w), std::vector<QMenu*>{w.Simulation});
    QStringList captions;
    for (QAction* a : w.Simulation->actions())
        if (!a->isSeparator()) captions << a->text();
    EXPECT_EQ(
        captions.join("|").toStdString(),
        "Billet Materials...|Base Type...|Work Holder|Set Billet Position|Select Mode|Options|Auto Datum|"
        "Datum Position...|Turbo Settings...|Navigation Setting...|Graphical Information...");
    EXPECT_EQ(w.OptionItem(cb3D)->text().toStdString(), "3Dimentional");
    // Showing turned the option buttons on.
    EXPECT_TRUE(w.MShowOptionsAsButtons->isChecked());
    EXPECT_TRUE(w.MorvisXFrame->OptionBtns());
    cvtest::SaveScreenshot(w, "sim3d_machine_window");

    // Work holder items are radio-like.
    w.WorkHolderItems[4]->trigger();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(w.WorkHolderItems[i]->isChecked(), i == 4);
    EXPECT_EQ(w.MorvisXFrame->Get_WorkHolder(), whTopLeft);

    // Hiding the billet checks the tool path here; unchecking the tool path shows the billet item again.
    w.OptionItem(cbBilletVisible)->trigger();
    EXPECT_TRUE(w.OptionItem(cbToolPath)->isChecked());
    w.OptionItem(cbToolPath)->trigger();
    EXPECT_FALSE(w.OptionItem(cbBilletVisible)->isChecked());
    // Overrides and Light exclude each other.
    w.OptionItem(cbLight)->trigger();
    w.OptionItem(cbOverride)->trigger();
    EXPECT_FALSE(w.OptionItem(cbLight)->isChecked());

    // Auto datum enables the datum position; choosing one shows the datum.
    int changes = 0;
    w.OnAutoDatumChange = [&](void*) { ++changes; };
    EXPECT_FALSE(w.MDatumPosition->isEnabled());
    w.MAutoDatum->trigger();
    EXPECT_TRUE(w.MDatumPosition->isEnabled());
    EXPECT_TRUE(w.MorvisXFrame->Get_AutoDatum());
    AcceptNextModal();
    w.MDatumPosition->trigger();
    EXPECT_TRUE(w.OptionItem(cbDatum)->isChecked());
    EXPECT_TRUE(w.MorvisXFrame->DatumBtn->isChecked());
    EXPECT_EQ(changes, 2);
}

TEST(ViewContainers, DrawingWindowMenuAndAutoSaveBitmap) {
    cvtest::ScriptedDialogs dialogs;
    cvtest::MainSettingsFixture settings;
    auto* w = new TDraw2D3DContain(nullptr);
    QPointer<TDraw2D3DContain> alive(w);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    EXPECT_EQ(w->OptionItem(cbVR), nullptr);
    EXPECT_TRUE(w->OptionItem(cb3D)->isChecked());
    EXPECT_EQ(ByName(*w, "MRunTurbo")->text().toStdString(), "Turbo");
    // Hiding the billet leaves the tool path item alone here.
    w->OptionItem(cbBilletVisible)->trigger();
    EXPECT_FALSE(w->OptionItem(cbToolPath)->isChecked());
    w->MRunTurbo->trigger();
    EXPECT_TRUE(w->MorvisXFrame->Get_Turbo());
    // Toggled twice from unchecked: "1" then "0".
    w->MAutoSaveBitmap->setChecked(false);
    w->MAutoSaveBitmap->trigger();
    EXPECT_EQ(settings.ReadBack("Default Settings", "Auto Save Bitmap"), "1");
    w->MAutoSaveBitmap->trigger();
    EXPECT_EQ(settings.ReadBack("Default Settings", "Auto Save Bitmap"), "0");
    int line = 0;
    w->OnNeedEditor = [&](void*, int32_t n) { line = n; };
    w->MorvisXFrame->OnNeedEditor(nullptr, 42);
    EXPECT_EQ(line, 42);
    // The menus follow the view's own buttons.
    const bool datum = w->OptionItem(cbDatum)->isChecked();
    w->MorvisXFrame->MSelectBtn(cbDatum);
    EXPECT_NE(w->OptionItem(cbDatum)->isChecked(), datum);
    w->MorvisXFrame->ButtonChange(cb2D);
    EXPECT_TRUE(w->OptionItem(cb2D)->isChecked());
    EXPECT_FALSE(w->OptionItem(cb3D)->isChecked());
    // Closing the window hides it: the drawing output draws on its view and frees it itself.
    w->close();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(alive.isNull());
    EXPECT_FALSE(w->isVisible());
    delete w;
}
