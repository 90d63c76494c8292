// The text rules of a transfer without a window: how a sent line is filtered and ended, how the
// editor's text is read line by line for sending, and how received bytes become editor lines.
#pragma once

#include "tools/serilink/Settings.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace serilink {

// A line after the send options: what the status strip shows, the bytes with their line end, and
// whether they go out (a filtered line is shown but not sent).
struct TSendLine {
    std::string Shown;
    std::string Text;
    bool Send = false;
};
TSendLine PrepareSendLine(std::string_view Line, const TSendOptions& Options);

// The next line of Text from Position (characters up to the next CR; the CR not included), with
// Position moved past it and its CR. True when more follows; false for the final piece, whose
// trailing characters up to code 32 are removed, and for an empty text (Line then empty).
bool NextSendLine(const std::string& Text, int32_t& Position, std::string& Line);

// Received bytes into lines: a CR ends a line, every other byte up to 13 (LF, NUL, tab ...) is
// dropped, and what follows the last CR stays pending until more arrives or it is flushed.
class TReceivedLines {
public:
    // The lines the chunk completes, in order.
    std::vector<std::string> Add(std::string_view Chunk);
    // The pending partial line, now empty.
    std::string Flush();
    const std::string& Pending() const { return FPending; }

private:
    std::string FPending;
};

} // namespace serilink
