#include "platform/ui/ShowModal.h"

#include <QDialog>

#include <utility>

namespace vclui {
namespace {
std::function<int(QDialog&)>& Hook() {
    static std::function<int(QDialog&)> hook;
    return hook;
}
} // namespace

int ShowModal(QDialog& Dialog) {
    if (Hook()) {
        // The dialog is set up as its show would set it, then handed to the hook.
        Dialog.show();
        const int result = Hook()(Dialog);
        Dialog.hide();
        Dialog.setResult(result);
        return result;
    }
    return Dialog.exec();
}

std::function<int(QDialog&)> SetModalHook(std::function<int(QDialog&)> Hook_) {
    return std::exchange(Hook(), std::move(Hook_));
}

} // namespace vclui
