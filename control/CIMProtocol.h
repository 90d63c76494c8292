// The cell controller's two protocols without the core: the serial line's framing and command words,
// and the split of a DDE command text.
#pragma once

#include "core/data_types.h"

#include <cstdint>
#include <string>

// What one line of the cell controller's serial link asked for: TCIMRS232Read (data_types).

// The serial line's framing: a line ends at CR or LF; what follows its end in the same receive is
// dropped, and an LF that arrives right after the CR that ended a line is no line of its own.
struct TCIMLineFramer {
    std::string InString; // the line received so far
    bool EndedByCR = false;
    // True with Line set when a line ended in these bytes.
    bool Feed(const uint8_t* Data, uint32_t Count, std::string& Line);
};

// The command of a line, sought anywhere in it without regard to case: "$$MACHINE FROM" (Name: what
// follows the command word, blanks round it dropped), "$STATUS", "$$BLOCK"; else crNone.
TCIMRS232Read ClassifyCIMLine(const std::string& Line, std::string& Name);

// A name with a folder part: Windows or POSIX separators, or a drive.
bool CIMNameHasFolder(const std::string& Name);

// Splits a poked "DoCommand N ARGUMENT" into the record (numbtxt, commandtxt, file_name, status) and
// builds the status reply; a text without "DoCommand" is answered "IDLE ".
void SplitDDECommand(const std::string& Poked, Tdevice_type& d, std::string& Reply);

// True for the decimal integers a command number may be (no sign, at most nine digits).
bool IsDDECommandNumber(const std::string& Text);
