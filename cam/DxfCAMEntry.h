// The drawing-import wizard as its host calls it, free of the wizard's own types (the host's core
// types share names with them).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class QWidget;

// The host's answers: question code, the number (in and out) and a text (out). The codes are those of
// the drawing-import wizard: 0 units, 1-3 travel, 1000 + n tool n, 2000 + n step-down, 3000 + n feed,
// 4000 + n speed, 9000 step-down percentage.
using TInfoProc = std::function<void(int32_t InfoType, double& InfoDouble, std::string& InfoString)>;

// Runs the wizard on the drawing; true when a program was posted, whose name then replaces FileName.
// Without a callback nothing is shown; a missing drawing brings the open dialog first.
bool ImportDXF(std::string& FileName, TInfoProc AInfoProc, QWidget* Form);
