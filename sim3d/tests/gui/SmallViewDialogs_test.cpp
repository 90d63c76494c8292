/*
 * Opens small dialogs as a user would and checks what they store on OK, on cancel and when
 * reopened. For a modal dialog the test queues a callback with WhenShown, then calls Execute or
 * ShowModal, which blocks until the callback closes the dialog. Most tests reuse one dialog
 * object, so each step starts from the state the step before it left. The information form is
 * different: it is built from a set of display facts and read back by label, without a modal loop.
 */
#include "sim3d/AskSavePos.h"
#include "sim3d/BaseTypeForm.h"
#include "sim3d/DatumPos.h"
#include "sim3d/MorvisInfo.h"
#include "sim3d/TurboUnit.h"

#include "platform/scene/OffscreenRender.h"
#include "platform/testing/Artifacts.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs f once the dialog's modal loop has started; f closes the dialog.
void WhenShown(std::function<void()> f) {
    // f is copied into the lambda because the parameter is gone when the timer fires. Callers may
    // still capture their locals by reference, as the test stays blocked in the modal call
    // meanwhile. If no modal widget is up, the ASSERT returns and f is not run.
    QTimer::singleShot(0, [f] {
        ASSERT_NE(QApplication::activeModalWidget(), nullptr);
        f();
    });
}

// A modal dialog appearing fails the test and is closed.
void FailIfShown(QDialog& d) {
    // The timer can fire only while events are handled, so a call that returns at once never
    // reaches it. Passing d as context drops the timer when the dialog is destroyed first.
    QTimer::singleShot(200, &d, [&d] {
        if (d.isVisible()) {
            ADD_FAILURE() << "the dialog was shown";
            d.reject();
        }
    });
}

} // namespace

TEST(AutoDatumPos, ShiftIsStoredNegatedAndCancelRestoresEverything) {
    TAutoDatumPosFrom dlg;
    EXPECT_EQ(dlg.DatumPosShift().DatumPos, adFrontLeft);
    EXPECT_TRUE(dlg.DatumPosShift().UpperPos);
    WhenShown([&] {
        EXPECT_FALSE(dlg.XEdit->isEnabled());
        // setText works on a disabled field too, so this proves that the shift ignores the text,
        // not merely that typing is blocked.
        dlg.XEdit->setText("7");
        EXPECT_EQ(dlg.DatumPosShift().DatumShift.X, 0) << "edits count only with shift values on";
        dlg.UseShiftCheck->setChecked(true);
        dlg.XEdit->setText("5");
        dlg.ZEdit->setText("-2");
        dlg.Radios[adBackRight]->setChecked(true);
        cvtest::SaveScreenshot(dlg, "DatumPosition");
        dlg.accept();
    });
    ASSERT_TRUE(dlg.Execute());
    // X typed as 5 is stored as -5 and shown as 5 again on reopening. Z typed as -2 is stored as
    // -2.
    EXPECT_EQ(dlg.DatumPosShift().DatumShift.X, -5);
    EXPECT_EQ(dlg.DatumPosShift().DatumShift.Z, -2);
    EXPECT_EQ(dlg.DatumPosShift().DatumPos, adBackRight);

    WhenShown([&] {
        EXPECT_EQ(dlg.XEdit->text(), "5");
        dlg.Radios[adCenter]->setChecked(true);
        dlg.TopCheck->setChecked(false);
        dlg.XEdit->setText("9");
        // The radio is 13 pixels wide, columns 0 to 12, so its middle lies 6 pixels from its
        // corner. The second argument matches the top box, which was just unticked.
        EXPECT_EQ(dlg.Radios[adCenter]->pos() + QPoint(6, 6),
                  TAutoDatumPosFrom::RadioCentre(adCenter, false));
        dlg.reject();
    });
    EXPECT_FALSE(dlg.Execute());
    EXPECT_EQ(dlg.DatumPosShift().DatumPos, adBackRight);
    EXPECT_TRUE(dlg.DatumPosShift().UpperPos);
    EXPECT_EQ(dlg.DatumPosShift().DatumShift.X, -5);
    EXPECT_TRUE(dlg.Radios[adBackRight]->isChecked());
    EXPECT_EQ(dlg.Radios[0]->mask(), QRegion(0, 0, 13, 13, QRegion::Ellipse));
}

TEST(SavePosAsk, NoWithTheBoxTickedAnswersFalseUnseenFromThenOn) {
    TSavePosAsk ask;
    WhenShown([&] { ask.YesBtn->click(); });
    EXPECT_TRUE(ask.Execute());
    EXPECT_EQ(ask.AskShowPos, daaYes_);
    WhenShown([&] {
        ask.DontShowCheck->setChecked(true);
        ask.NoBtn->click();
    });
    EXPECT_FALSE(ask.Execute());
    EXPECT_EQ(ask.AskShowPos, daaNo_DontShow);
    // Must be armed before Execute, since a dialog that did appear would block the test with
    // nothing to close it.
    FailIfShown(ask);
    EXPECT_FALSE(ask.Execute());
    // This state answers true, again without a dialog: no callback is queued to press a button,
    // and the guard above is still armed.
    ask.AskShowPos = daaNo_Show;
    EXPECT_TRUE(ask.Execute());
}

TEST(BaseTypeForm, RadiosFollowTheWorkAreaAndOKTakesTheChoice) {
    struct Case {
        TWorkArea area;
        // The flags say which radios must be enabled, in the order of the Radios array. For
        // waMDFSlot, for example, the first is disabled and the other two are enabled.
        bool none, mdf, slot;
    } cases[] = {{waNone, 1, 0, 0},    {waMDFNone, 1, 1, 0},     {waSlotNone, 1, 0, 1},
                 {waMDFSlot, 0, 1, 1}, {waMDFSlotNone, 1, 1, 1}, {waSlot, 0, 0, 1}};
    TBaseTypeF dlg;
    for (const auto& c : cases) {
        dlg.WorkArea = c.area;
        WhenShown([&] {
            EXPECT_EQ(dlg.Radios[0]->isEnabled(), c.none) << int(c.area);
            EXPECT_EQ(dlg.Radios[1]->isEnabled(), c.mdf) << int(c.area);
            EXPECT_EQ(dlg.Radios[2]->isEnabled(), c.slot) << int(c.area);
            EXPECT_TRUE(dlg.Radios[0]->isChecked()) << "the stored type shows even when disabled";
            EXPECT_FALSE(dlg.HeightEdit->isEnabled());
            // Rejecting keeps the stored type unchanged, so each case starts with the first radio
            // checked.
            dlg.reject();
        });
        dlg.ShowModal();
    }
    dlg.WorkArea = waMDFSlot;
    WhenShown([&] {
        // The work area allows this radio; click, unlike setChecked, would do nothing on a
        // disabled one. Choosing it is also what enables the height field.
        dlg.Radios[1]->click();
        EXPECT_TRUE(dlg.HeightEdit->isEnabled());
        EXPECT_FALSE(dlg.Radios[0]->isChecked());
        dlg.HeightEdit->setText("12.5");
        cvtest::SaveScreenshot(dlg, "BaseType");
        dlg.accept();
    });
    dlg.ShowModal();
    EXPECT_EQ(dlg.BaseType, btMDF);
    // 12.5 has an exact binary form, so plain equality is enough.
    EXPECT_EQ(dlg.BaseHeight, 12.5f);
    WhenShown([&] {
        dlg.Radios[2]->click();
        dlg.HeightEdit->setText("3");
        dlg.reject();
    });
    dlg.ShowModal();
    EXPECT_EQ(dlg.BaseType, btMDF) << "closing without OK changes nothing";
    EXPECT_EQ(dlg.BaseHeight, 12.5f);
}

TEST(TurboOps, AtEndOpensOnTheSecondRadioAndKeepsTheCount) {
    TTurboOps dlg;
    WhenShown([&] {
        EXPECT_TRUE(dlg.EveryRadio->isChecked());
        dlg.CountEdit->setValue(250);
        dlg.accept();
    });
    ASSERT_TRUE(dlg.Execute());
    EXPECT_EQ(dlg.TurboCount, 250);
    // -1 stands for updating at the end. The dialog keeps the last count apart from it, so the
    // disabled field still shows 250.
    dlg.TurboCount = -1;
    WhenShown([&] {
        EXPECT_TRUE(dlg.AtEndRadio->isChecked());
        EXPECT_EQ(dlg.AtEndRadio->text(), "Update simulation at end.");
        EXPECT_FALSE(dlg.CountEdit->isEnabled());
        EXPECT_EQ(dlg.CountEdit->value(), 250);
        EXPECT_EQ(dlg.windowTitle(), "Turbo Opions");
        dlg.accept();
    });
    ASSERT_TRUE(dlg.Execute());
    EXPECT_EQ(dlg.TurboCount, -1);
    WhenShown([&] {
        dlg.EveryRadio->setChecked(true);
        dlg.reject();
    });
    EXPECT_FALSE(dlg.Execute());
    EXPECT_EQ(dlg.TurboCount, -1);
}

TEST(MrvsInfoForm, ShowsTheGLFactsThroughTheTranslation) {
    const gls::TGLFacts facts = gls::OffscreenGLFacts();
    int offered = 0;
    // The form offers its texts one at a time and takes back whatever the callback leaves in the
    // string. Only Common is changed here, so the labels used for lookups below keep their
    // wording.
    TTranslateEvent translate = [&](void*, std::string& text) {
        ++offered;
        if (text == "Common") text = "Allgemein";
    };
    TMrvsInfoForm form(nullptr, facts, translate);
    EXPECT_EQ(form.Pages->tabText(0), "Allgemein");
    EXPECT_GT(offered, 30);
    EXPECT_EQ(form.ValueOf("OpenGL vendor :").toStdString(), facts.Vendor);
    // The real facts depend on the machine running the test, so this is checked only when it
    // applies. The forms below use made-up facts to cover each case everywhere.
    if (facts.GenericFormat && !facts.GenericAccelerated) {
        EXPECT_EQ(form.ValueOf("Acceleration :"), "Generic Software Driver");
    }
    EXPECT_EQ(form.ValueOf("Buffer switch mode :"), facts.DoubleBuffered ? "no info available" : "n/a");
    EXPECT_TRUE(form.ValueOf("Auxilliary buffers :").size() > 0);
    EXPECT_GT(form.Extensions->count(), 0);

    gls::TGLFacts software;
    software.GenericFormat = true;
    software.DoubleBuffered = true;
    software.RedBits = 8;
    software.DepthBits = 24;
    TMrvsInfoForm fixed(nullptr, software, nullptr);
    EXPECT_EQ(fixed.ValueOf("Acceleration :"), "Generic Software Driver");
    EXPECT_EQ(fixed.ValueOf("Buffer switch mode :"), "no info available");
    EXPECT_EQ(fixed.ValueOf("Color buffer :"), "red: 8,  green: 0,  blue: 0,  alpha: 0  bits");
    EXPECT_EQ(fixed.ValueOf("Depth buffer :"), "24 bits");
    software.GenericAccelerated = true;
    EXPECT_EQ(TMrvsInfoForm(nullptr, software, nullptr).ValueOf("Acceleration :"), "Mini-Client Driver");
    // GenericAccelerated is still set from the step above, which shows that it no longer matters
    // once GenericFormat is false.
    software.GenericFormat = false;
    software.DoubleBuffered = false;
    TMrvsInfoForm hw(nullptr, software, nullptr);
    EXPECT_EQ(hw.ValueOf("Acceleration :"), "Installable Client Driver");
    EXPECT_EQ(hw.ValueOf("Buffer switch mode :"), "n/a");
    form.show();
    cvtest::SaveScreenshot(form, "DisplayInformation");
}
