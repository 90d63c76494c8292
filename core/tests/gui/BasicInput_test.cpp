/*
 * Checks that a program source shows cycle text in its expanded-code window, replaces that text on
 * the next call, and hides the window on HideExpanded or when its input is switched off.
 */
#include "core/BasicInput.h"

#include "core/Expanded.h"

#include <QFrame>
#include <QLabel>
#include <gtest/gtest.h>

#include <memory>

namespace {

// An editor-like source with an expanded-code window of its own.
class TSourceWithExpanded : public TBasicInput {
public:
    TSourceWithExpanded() : TBasicInput(nullptr), Window(std::make_unique<TExpanded>()) {
        // Window does not exist yet while the base is constructed, so the pointer is set here;
        // Window keeps the ownership.
        Expanded = Window.get();
    }
    std::unique_ptr<TExpanded> Window;
};

TEST(BasicInputExpanded, ShowsTheCycleTextAndHidesOnStopOrDisable) {
    TSourceWithExpanded source;
    source.ShowExpanded("G81 X10 Y10\nG0 Z5");
    EXPECT_TRUE(source.Window->isVisible());
    auto* text = source.Window->Code->findChild<QLabel*>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "G81 X10 Y10\nG0 Z5");

    source.ShowExpanded("G83 Q2");
    // The second text must reuse the label, so the pointer found earlier stays valid and shows it.
    EXPECT_EQ(source.Window->Code->findChildren<QLabel*>().size(), 1);
    EXPECT_EQ(text->text(), "G83 Q2");

    source.HideExpanded();
    EXPECT_FALSE(source.Window->isVisible());
    source.ShowExpanded("G81");
    source.ShowInput(true);
    EXPECT_TRUE(source.Window->isVisible());
    source.ShowInput(false);
    EXPECT_FALSE(source.Window->isVisible());
}

} // namespace
