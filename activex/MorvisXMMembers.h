// The members of IMorvisFormXM in the order of its function table, with their dispatch identifiers.
#pragma once

#include "platform/com/Dispatch.h"

namespace activex {

const com::TDispatchTable& MorvisFormXMTable();

} // namespace activex
