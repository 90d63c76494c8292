/*
 * Keeps one mutex-guarded table from control-type row to driver factory. Registration has to come
 * before CreateControllerDriver, which gives null for an empty row; creation and the debug test
 * both go through DriverRowOf, so type 13 acts as 5.
 */
#include "controllers/ControllerDrivers.h"

#include "controllers/BasicController.h"

#include <map>
#include <mutex>

namespace {

struct TDriverRows {
    std::mutex Mutex;
    std::map<int32_t, TControllerFactory> Rows;
};

TDriverRows& Rows() {
    // Built on first use, so registering during static initialisation works.
    static TDriverRows rows;
    return rows;
}

} // namespace

int32_t DriverRowOf(int32_t ControlType) {
    if ((ControlType >= 0 && ControlType <= 12) || ControlType == 100) return ControlType;
    return 5;
}

bool DriverHasDebugScreen(int32_t ControlType) {
    const int32_t row = DriverRowOf(ControlType);
    return row == 2 || (row >= 7 && row <= 12) || row == 100;
}

void RegisterControllerDriver(int32_t Row, TControllerFactory Factory) {
    TDriverRows& rows = Rows();
    std::lock_guard lock(rows.Mutex);
    if (Factory)
        rows.Rows[Row] = std::move(Factory);
    else
        rows.Rows.erase(Row);
}

std::unique_ptr<TBasicController> CreateControllerDriver(int32_t ControlType) {
    TControllerFactory factory;
    {
        TDriverRows& rows = Rows();
        std::lock_guard lock(rows.Mutex);
        auto it = rows.Rows.find(DriverRowOf(ControlType));
        if (it == rows.Rows.end()) return nullptr;
        // Copied so that the factory runs after the lock is released and may itself use the table
        // without deadlock.
        factory = it->second;
    }
    return factory();
}
