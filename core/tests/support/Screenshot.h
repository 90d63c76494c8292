// Pictures of windows under test, kept in the build folder's artifacts: the one helper of the test
// mains (platform/testing/Artifacts.h) serves the core tests too.
#pragma once

#include "platform/testing/Artifacts.h"
