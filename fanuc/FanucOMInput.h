// TFanucOMInput: the program source of the emulated 0M control: the 21i's source, with the open
// dialog preset to "*.fnc", the program's lines readable by number, and a note to the window when a
// program was opened (its O number is shown).
#pragma once

#include "fanuc/Fanuc21Input.h"

class TFanucOMInput : public TFanuc21Input {
public:
    using TFanuc21Input::TFanuc21Input;

    bool LoadFile(std::string& FileName) override;
    // Line Number of the active program; empty past the end.
    std::string GetLineNumber(int32_t Number) override;

    // The number of the O word that starts the program's first line (0 without one).
    int32_t ProgramNumber();

    std::function<void(void* Sender)> OnOpened;
};
