// The active machine's definition file: the locator and guarded write live in core, beside the
// machine definition, so that every module that writes the file back shares them.
#pragma once

#include "core/MachineFile.h"
