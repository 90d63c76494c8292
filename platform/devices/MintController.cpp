/*
 * Keeps one process-wide controller factory behind a mutex, which CreateMintController uses to
 * build each control.
 */
#include "platform/devices/MintController.h"

#include <mutex>

namespace dev {
namespace {

struct TRegistered {
    std::mutex Mutex;
    TMintControllerFactory Factory;
};

TRegistered& Registered() {
    static TRegistered registered;
    return registered;
}

} // namespace

void RegisterMintController(TMintControllerFactory Factory) {
    TRegistered& r = Registered();
    std::lock_guard lock(r.Mutex);
    r.Factory = std::move(Factory);
}

bool MintControllerRegistered() {
    TRegistered& r = Registered();
    std::lock_guard lock(r.Mutex);
    return static_cast<bool>(r.Factory);
}

std::unique_ptr<IMintController> CreateMintController(TMintEdition Edition) {
    TMintControllerFactory factory;
    {
        // The factory is copied under the lock and called after it is released, so a factory that
        // itself calls these functions does not deadlock.
        TRegistered& r = Registered();
        std::lock_guard lock(r.Mutex);
        factory = r.Factory;
    }
    return factory ? factory(Edition) : nullptr;
}

} // namespace dev
