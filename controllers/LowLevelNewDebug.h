// TLowLevelNewDebugForm ("LowLevelNewDebugForm"): the FIFO Mint driver's debug window: the router
// driver's window under its own caption, a child window of the main window for the driver's life.
#pragma once

#include "controllers/NexorDebug.h"

class TLowLevelNewDebugForm : public TNexorDebugForm {
public:
    explicit TLowLevelNewDebugForm(QWidget* owner = nullptr)
        : TNexorDebugForm("LowLevelNewDebugForm", owner) {}
};
