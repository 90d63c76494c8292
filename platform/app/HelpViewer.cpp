#include "platform/app/HelpViewer.h"
#include "platform/app/Application.h"
#include "platform/win/Process.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include <filesystem>

namespace vcl {
namespace {

THelpViewer g_viewer = THelpViewer::Auto;

QUrl PageUrl(const std::string& PageFile, const std::string& Anchor) {
    QUrl url = QUrl::fromLocalFile(QString::fromStdString(PageFile));
    if (!Anchor.empty()) url.setFragment(QString::fromStdString(Anchor));
    return url;
}

// A desktop with a browser: xdg-open is there and something answers for web pages.
bool DesktopBrowserSetUp() {
    static const bool found = [] {
        if (QStandardPaths::findExecutable("xdg-open").isEmpty()) return false;
        if (!qEnvironmentVariableIsEmpty("BROWSER")) return true;
        QProcess query;
        query.start("xdg-mime", {"query", "default", "text/html"});
        if (!query.waitForFinished(3000)) {
            query.kill();
            query.waitForFinished(1000);
            return false;
        }
        return query.exitCode() == 0 && !query.readAllStandardOutput().trimmed().isEmpty();
    }();
    return found;
}

// The program's own help window: the page, its links followed, Back, Forward and the help file's
// contents and index.
class THelpWindow final : public QWidget {
public:
    THelpWindow() {
        setObjectName("HelpWindow");
        // It never keeps the program running on its own.
        setAttribute(Qt::WA_QuitOnClose, false);
        resize(720, 620);
        auto* layout = new QVBoxLayout(this);
        auto* bar = new QHBoxLayout;
        Back = new QPushButton("Back", this);
        Forward = new QPushButton("Forward", this);
        Contents = new QPushButton("Contents", this);
        Index = new QPushButton("Index", this);
        for (QPushButton* b : {Back, Forward, Contents, Index})
            bar->addWidget(b);
        bar->addStretch();
        layout->addLayout(bar);
        Browser = new QTextBrowser(this);
        Browser->setObjectName("HelpBrowser");
        Browser->setOpenExternalLinks(true);
        layout->addWidget(Browser);
        Back->setEnabled(false);
        Forward->setEnabled(false);
        connect(Back, &QPushButton::clicked, Browser, &QTextBrowser::backward);
        connect(Forward, &QPushButton::clicked, Browser, &QTextBrowser::forward);
        connect(Browser, &QTextBrowser::backwardAvailable, Back, &QPushButton::setEnabled);
        connect(Browser, &QTextBrowser::forwardAvailable, Forward, &QPushButton::setEnabled);
        connect(Contents, &QPushButton::clicked, this, [this] { OpenBeside("contents.html"); });
        connect(Index, &QPushButton::clicked, this, [this] { OpenBeside("index.html"); });
        connect(Browser, &QTextBrowser::sourceChanged, this, [this] {
            const QString title = Browser->documentTitle();
            setWindowTitle(title.isEmpty() ? QStringLiteral("Help") : title + QStringLiteral(" - Help"));
        });
    }
    void Open(const QUrl& url) {
        Browser->setSource(url);
        if (url.hasFragment()) Browser->scrollToAnchor(url.fragment());
    }
    QTextBrowser* Browser;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
            close();
        else
            QWidget::keyPressEvent(event);
    }

private:
    void OpenBeside(const QString& name) {
        const QFileInfo page(Browser->source().toLocalFile());
        Open(QUrl::fromLocalFile(page.dir().filePath(name)));
    }
    QPushButton *Back, *Forward, *Contents, *Index;
};

// The key's help at the key: a frameless page that the next click or Escape closes.
class THelpPopup final : public QTextBrowser {
public:
    THelpPopup() : QTextBrowser(nullptr) {
        setObjectName("HelpPopup");
        setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
        setAttribute(Qt::WA_QuitOnClose, false);
        setOpenLinks(false);
        resize(380, 240);
        QPalette note = palette();
        note.setColor(QPalette::Base, QColor(0xFF, 0xFF, 0xE1));
        setPalette(note);
    }
};

// One of each for the program's life, hidden when closed and shown again for the next page. They are
// held as plain widgets: the event filter still sees a window while it is being destroyed, when it is no
// longer a THelpWindow or THelpPopup, and a typed pointer would be read as one.
QPointer<QWidget> g_window; // a THelpWindow
QPointer<QWidget> g_popup;  // a THelpPopup

// The help goes with the program's last window.
void CloseHelpWhenAlone() {
    if (!g_window && !g_popup) return;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w != g_window && w != g_popup && !w->windowFlags().testFlag(Qt::ToolTip) &&
            w->windowType() != Qt::Popup)
            return;
    if (g_window) g_window->close();
    if (g_popup) g_popup->close();
}

// F1 for every window: the program's own handlers see the key first; a key none of them took opens
// the help context of the focused control's window. It also closes the key pop-up.
class THelpKeyFilter final : public QObject {
public:
    explicit THelpKeyFilter(QObject* owner) : QObject(owner) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (g_popup && g_popup->isVisible() &&
            (event->type() == QEvent::MouseButtonPress ||
             (event->type() == QEvent::KeyPress &&
              static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape))) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget == nullptr || (widget != g_popup && !g_popup->isAncestorOf(widget))) g_popup->close();
        }
        // A window that goes (not one minimised by the desktop) may have been the program's last.
        if (event->type() == QEvent::Hide && !event->spontaneous() && (HelpWindow() || HelpPopupWindow()))
            if (auto* window = qobject_cast<QWidget*>(watched);
                window != nullptr && window->isWindow() && window != g_window && window != g_popup)
                CloseHelpWhenAlone();
        if (event->type() != QEvent::KeyPress || dispatching_) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_F1 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr) return false;
        QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->nativeScanCode(),
                       key->nativeVirtualKey(), key->nativeModifiers(), key->text(), key->isAutoRepeat(),
                       key->count());
        dispatching_ = true;
        QCoreApplication::sendEvent(widget, &copy);
        dispatching_ = false;
        if (!copy.isAccepted())
            if (const int context = HelpContextOfWidget(widget); context != 0)
                Application.HelpContext(context);
        return true;
    }

private:
    bool dispatching_ = false;
};

QPointer<THelpKeyFilter> g_keyFilter;

void InstallHelpKeyFilter() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || g_keyFilter) return;
    g_keyFilter = new THelpKeyFilter(app);
    app->installEventFilter(g_keyFilter);
}

bool HasWidgets() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

// The two windows go with the application object.
void DeleteHelpWindows() {
    delete g_window.data();
    delete g_popup.data();
}

template <class T> T* Made(QPointer<QWidget>& window) {
    if (!window) {
        if (!g_window && !g_popup) qAddPostRoutine(DeleteHelpWindows);
        window = new T;
    }
    return static_cast<T*>(window.data());
}

} // namespace

void SetHelpViewer(THelpViewer Viewer) {
    g_viewer = Viewer;
}

THelpViewer HelpViewer() {
    return g_viewer;
}

bool ShowHelpPage(const std::string& PageFile, const std::string& Anchor) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(PageFile, error)) return false;
    // The browser gets the page as one argument, an address only where it needs its anchor; nothing of
    // it passes through a shell.
    const std::string target = Anchor.empty() ? PageFile : PageUrl(PageFile, Anchor).toString().toStdString();
    if (g_viewer == THelpViewer::Desktop) return win::ShellOpen(target);
    if (g_viewer == THelpViewer::Auto && DesktopBrowserSetUp() && win::ShellOpen(target)) return true;
    if (!HasWidgets()) return false;
    THelpWindow* window = Made<THelpWindow>(g_window);
    // Over a modal dialog (its Help button) the window must take the mouse itself, or it could not be
    // read, scrolled or followed until the dialog closes; otherwise it leaves the program free.
    const Qt::WindowModality modality =
        QApplication::activeModalWidget() != nullptr && QApplication::activeModalWidget() != window
            ? Qt::ApplicationModal
            : Qt::NonModal;
    if (window->windowModality() != modality) {
        window->hide();
        window->setWindowModality(modality);
    }
    window->Open(PageUrl(PageFile, Anchor));
    window->show();
    window->raise();
    window->activateWindow();
    return true;
}

bool ShowHelpPopup(const std::string& PageFile, const std::string& Anchor, int X, int Y) {
    std::error_code error;
    if (!HasWidgets() || !std::filesystem::is_regular_file(PageFile, error)) return false;
    THelpPopup* popup = Made<THelpPopup>(g_popup);
    popup->setSource(PageUrl(PageFile, Anchor));
    if (!Anchor.empty()) popup->scrollToAnchor(QString::fromStdString(Anchor));
    QPoint at(X, Y);
    if (const QScreen* screen = QGuiApplication::screenAt(at)) {
        const QRect area = screen->availableGeometry();
        at.setX(std::max(area.left(), std::min(at.x(), area.right() - popup->width())));
        at.setY(std::max(area.top(), std::min(at.y(), area.bottom() - popup->height())));
    }
    popup->move(at);
    popup->show();
    return true;
}

QWidget* HelpWindow() {
    return g_window && g_window->isVisible() ? g_window.data() : nullptr;
}

QWidget* HelpPopupWindow() {
    return g_popup && g_popup->isVisible() ? g_popup.data() : nullptr;
}

int HelpContextOfWidget(const QWidget* Control) {
    for (const QWidget* w = Control; w != nullptr; w = w->parentWidget())
        if (const int context = w->property("HelpContext").toInt(); context != 0) return context;
    return 0;
}

} // namespace vcl

namespace {
void InstallHelpKeyFilterAtStartup() {
    vcl::InstallHelpKeyFilter();
}
} // namespace
Q_COREAPP_STARTUP_FUNCTION(InstallHelpKeyFilterAtStartup)
