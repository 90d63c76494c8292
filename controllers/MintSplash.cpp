// TMintSplash ("Mint Splash"): the window the NextMove PCI driver shows while it starts the card.
#include "controllers/OlderNextMove.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

class TMintSplash : public QDialog {
public:
    TMintSplash() {
        setObjectName("MintSplash");
        setWindowTitle("Mint Splash");
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel("Please Wait . . ."));
        layout->addWidget(new QLabel("Initialising controller . . ."));
        StepLabel = new QLabel(this);
        StepLabel->setObjectName("StepLabel");
        layout->addWidget(StepLabel);
        setMinimumWidth(260);
    }
    QLabel* StepLabel = nullptr;
};

// Holds the window through a QPointer, which turns null if the window is destroyed elsewhere;
// SetStep then does nothing, Step answers an empty string and the destructor deletes null, which
// is harmless.
class TMintSplashHandle : public IMintSplash {
public:
    TMintSplashHandle() : FWindow(new TMintSplash) {
        FWindow->show();
        // Lets the window paint at once, since the caller may keep the thread busy without
        // returning to the event loop; SetStep does the same after each new text.
        QApplication::processEvents();
    }
    ~TMintSplashHandle() override { delete FWindow.data(); }
    void SetStep(const std::string& Step) override {
        if (!FWindow) return;
        FWindow->StepLabel->setText(QString::fromStdString(Step));
        QApplication::processEvents();
    }
    std::string Step() const override {
        return FWindow ? FWindow->StepLabel->text().toStdString() : std::string();
    }

private:
    QPointer<TMintSplash> FWindow;
};

} // namespace

std::unique_ptr<IMintSplash> NewMintSplash() {
    // A widget needs a QApplication, so without one the caller gets null and must test for it.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return nullptr;
    return std::make_unique<TMintSplashHandle>();
}
