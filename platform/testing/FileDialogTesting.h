// What windowed tests of extended file dialogs share: the real dialogs let through for the test's own
// hands, and the file list of Qt's own dialog read and clicked.
#pragma once

#include "platform/app/Dialogs.h"

#include <QFileDialog>
#include <QListView>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>

namespace cvtest {

// Lets the real dialogs open while it exists, and puts the strict responder back after.
class RealDialogs : public vcl::DialogResponder {
public:
    RealDialogs() : FPrevious(vcl::SetDialogResponder(this)) {}
    ~RealDialogs() override { vcl::SetDialogResponder(FPrevious); }
    std::optional<vcl::TDialogAnswer> Respond(const vcl::TDialogRequest&) override { return std::nullopt; }

private:
    vcl::DialogResponder* FPrevious;
};

// The names the dialog's file list shows, once it has read the folder.
inline QStringList ListedNames(QFileDialog& dialog) {
    QStringList names;
    auto* view = dialog.findChild<QListView*>("listView");
    if (view == nullptr || view->model() == nullptr) return names;
    const QModelIndex root = view->rootIndex();
    for (int i = 0; i < view->model()->rowCount(root); ++i)
        names << view->model()->index(i, 0, root).data().toString();
    return names;
}

// Clicks the entry of that name in the dialog's file list.
inline void ClickEntry(QFileDialog& dialog, const QString& name) {
    auto* view = dialog.findChild<QListView*>("listView");
    const QModelIndex root = view->rootIndex();
    for (int i = 0; i < view->model()->rowCount(root); ++i) {
        const QModelIndex index = view->model()->index(i, 0, root);
        if (index.data().toString() != name) continue;
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
        return;
    }
    ADD_FAILURE() << "not listed: " << name.toStdString();
}

} // namespace cvtest
