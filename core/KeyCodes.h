// Virtual-key codes and the shift-state set under the names the system's code uses unqualified.
#pragma once

#include "platform/ui/VirtualKeys.h"

using namespace vclui::VirtualKeys;
