// The control-type table: which driver a machine definition's "Control Type" selects, whether the link
// opens that driver's debug window, and the driver families present in this build.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class TBasicController;

// Makes one driver instance.
using TControllerFactory = std::function<std::unique_ptr<TBasicController>()>;

// The table row a control type selects: 0 to 12 and 100 are their own; every other value is type 5
// (the oldest Mint serial driver).
int32_t DriverRowOf(int32_t ControlType);
// The link calls the driver's ShowDebugScreen right after creating it (types 2, 7 to 12 and 100).
bool DriverHasDebugScreen(int32_t ControlType);
// A driver family puts its factory on its table rows; a test may put any driver on a row. An empty
// factory takes the row off again.
void RegisterControllerDriver(int32_t Row, TControllerFactory Factory);
// The driver of a control type, or null when its family is not part of this build (the connection
// attempt then fails as with no controller).
std::unique_ptr<TBasicController> CreateControllerDriver(int32_t ControlType);
