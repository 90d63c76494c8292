/*
 * Cuts the serial link's bytes into lines, finds the command word in a line, and separately splits
 * a poked DDE text into fields of the device record plus a reply. The framer keeps a partial line
 * between calls, so one framer must see one stream's bytes in order. The name and number tests
 * change nothing.
 */
#include "control/CIMProtocol.h"

#include "platform/rtl/Strings.h"

namespace {

constexpr const char* LoadCommand = "$$MACHINE FROM";

} // namespace

bool TCIMLineFramer::Feed(const uint8_t* Data, uint32_t Count, std::string& Line) {
    for (uint32_t i = 0; i < Count; ++i) {
        const char c = static_cast<char>(Data[i]);
        if (c == '\n' && EndedByCR && InString.empty()) {
            EndedByCR = false; // the LF of a CR LF whose CR ended the previous line
            continue;
        }
        if (c != '\r' && c != '\n') {
            InString += c;
            EndedByCR = false;
            continue;
        }
        // A CR that closes the buffer may have its LF in the next one. After another end the rest
        // of the buffer, LF included, is dropped, so the flag stays false.
        EndedByCR = c == '\r' && i + 1 == Count;
        Line = std::move(InString);
        InString.clear();
        return true;
    }
    return false;
}

TCIMRS232Read ClassifyCIMLine(const std::string& Line, std::string& Name) {
    const std::string upper = vcl::UpperCase(Line);
    // The position found in the upper-case copy is used on Line itself, so Name keeps the case it
    // was sent in.
    if (const size_t at = upper.find(LoadCommand); at != std::string::npos) {
        Name = vcl::Trim(Line.substr(at + std::char_traits<char>::length(LoadCommand)));
        return crFile;
    }
    if (upper.find("$STATUS") != std::string::npos) return crStatus;
    if (upper.find("$$BLOCK") != std::string::npos) return crBlock;
    return crNone;
}

bool CIMNameHasFolder(const std::string& Name) {
    return Name.find_first_of("/\\:") != std::string::npos;
}

void SplitDDECommand(const std::string& Poked, Tdevice_type& d, std::string& Reply) {
    d.lastcommandtxt = d.commandtxt;
    d.commandtxt.clear();
    if (Poked.find("DoCommand") == std::string::npos) {
        Reply = "IDLE ";
        d.status = Idle;
        return;
    }
    // The added blank ends a number that has no argument: "DoCommand 7" leaves "7 " after the
    // first 10 characters, so numbtxt is "7" and commandtxt stays empty.
    const std::string text = Poked + " ";
    const std::string rest = text.size() > 10 ? text.substr(10) : std::string();
    const size_t blank = rest.find(' ');
    d.numbtxt = rest.substr(0, blank);
    // Blanks round the argument are dropped; those inside a file name are part of it.
    const std::string argument =
        blank == std::string::npos ? std::string() : vcl::Trim(rest.substr(blank + 1, 255));
    if (!argument.empty()) {
        d.file_name = argument;
        d.commandtxt = " " + argument;
    }
    Reply = "BUSY " + d.numbtxt + d.commandtxt;
    d.status = Busy;
}

bool IsDDECommandNumber(const std::string& Text) {
    if (Text.empty() || Text.size() > 9) return false;
    for (char c : Text)
        if (c < '0' || c > '9') return false;
    return true;
}
