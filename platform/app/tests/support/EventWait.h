// Test helper: process events until a condition holds or a generous limit passes.
#pragma once

#include <functional>

namespace apptest {

// Processes events (sleeping in the event loop between them) until done() is true or limitMs of wall
// time have passed; returns done().
bool ProcessUntil(const std::function<bool()>& done, int limitMs = 10000);

} // namespace apptest
