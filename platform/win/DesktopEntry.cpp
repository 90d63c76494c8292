/*
 * Turns shell-link data into the text of a desktop entry and back. Writing splits the Windows
 * argument text into single arguments, quotes them for the Exec line, and then applies the key
 * file's escapes to the whole value; reading must undo these two layers in the opposite order,
 * escapes first and quoting second. What Exec cannot carry, namely the original argument text,
 * icon index, show command and hot key, travels in extra X- keys that the reader looks for by the
 * same names.
 */
#include "platform/win/DesktopEntry.h"

#include "platform/rtl/TextFile.h"
#include "platform/win/WinPaths.h"

#include <string_view>

namespace win {

namespace {

// An argument holding one of these characters has to be quoted. The percent sign is absent because
// doubling, not quoting, protects it.
constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";

// The key file's escapes of a string value.
std::string EscapeValue(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    // The reader skips blanks after the equals sign, so a leading blank survives only as an
    // escape. One is enough: two blanks and "a" become \s, a blank and "a", and the skipping stops
    // at the backslash.
    if (!out.empty() && out.front() == ' ') out = "\\s" + out.substr(1);
    return out;
}

std::string UnescapeValue(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash that ends the text has nothing to escape and is kept as it stands.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        switch (text[++i]) {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        // A doubled backslash also ends here and gives one; an unknown escape loses its backslash
        // and keeps its character.
        default:
            out += text[i];
        }
    }
    return out;
}

// Doubles percent signs first, then adds quotes if needed: 50% off becomes "50%% off". An empty
// argument is quoted too, since without the quotes it would vanish from the line and shift the
// later ones.
std::string QuoteArgument(const std::string& arg) {
    std::string body;
    bool quote = arg.empty();
    for (char c : arg) {
        if (kReserved.find(c) != std::string_view::npos) quote = true;
        if (c == '%') {
            body += "%%";
            continue;
        }
        body += c;
    }
    if (!quote) return body;
    std::string out = "\"";
    for (char c : body) {
        // These escapes are valid only inside quotes, which is why an unquoted body returns
        // earlier. EscapeValue later doubles the backslashes again, so a dollar sign stands in the
        // file behind two of them.
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// A real path for a Windows-style path text; real paths and empty texts stay as they are.
std::string RealPath(const std::string& text) {
    return text.empty() ? text : ResolvePath(text);
}

// Text without a leading number, or with one out of range, makes stoi throw and yields def, so a
// damaged key does not stop the reading of the entry.
int32_t ToInt(const std::string& text, int32_t def) {
    try {
        return text.empty() ? def : std::stoi(text);
    } catch (...) {
        return def;
    }
}

} // namespace

std::vector<std::string> SplitWindowsCommandLine(const std::string& text) {
    std::vector<std::string> args;
    std::string current;
    // inArg is kept apart from current so that a pair of quotes with nothing between them still
    // counts as an empty argument, while a run of blanks makes none.
    bool inArg = false, quoted = false;
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (!quoted && (c == ' ' || c == '\t')) {
            if (inArg) args.push_back(current);
            current.clear();
            inArg = false;
            ++i;
            continue;
        }
        inArg = true;
        if (c == '\\') {
            // Counts the whole run of backslashes, because its meaning depends on what follows.
            // Before a quote, two give one backslash and leave the quote to open or close a group;
            // three give one backslash and a literal quote, which is consumed here.
            size_t n = 0;
            while (i < text.size() && text[i] == '\\') {
                ++n;
                ++i;
            }
            if (i < text.size() && text[i] == '"') {
                current.append(n / 2, '\\');
                if (n % 2 == 1) {
                    current += '"';
                    ++i;
                }
            } else {
                // Without a quote behind them backslashes are plain text, so C:\dir\file passes
                // unchanged.
                current.append(n, '\\');
            }
            continue;
        }
        if (c == '"') {
            // The doubled quote adds one quote character and the group stays open.
            if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
                current += '"';
                i += 2;
                continue;
            }
            quoted = !quoted;
            ++i;
            continue;
        }
        current += c;
        ++i;
    }
    // Text that ends inside an open quote still yields its last argument.
    if (inArg) args.push_back(current);
    return args;
}

std::string DesktopExecLine(const std::vector<std::string>& arguments) {
    std::string line;
    for (const std::string& arg : arguments)
        line += (line.empty() ? "" : " ") + QuoteArgument(arg);
    return line;
}

// Reverses QuoteArgument in one pass: quotes toggle grouping, a backslash escapes only within
// quotes, and a doubled percent sign becomes one, so "50%% off" gives 50% off. A single percent
// sign, as in the field code %f, stays in the argument.
std::vector<std::string> ParseDesktopExecLine(const std::string& exec) {
    std::vector<std::string> args;
    std::string current;
    bool inArg = false, quoted = false;
    for (size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (!quoted && c == ' ') {
            if (inArg) args.push_back(current);
            current.clear();
            inArg = false;
            continue;
        }
        inArg = true;
        if (c == '"') {
            quoted = !quoted;
        } else if (quoted && c == '\\' && i + 1 < exec.size()) {
            current += exec[++i];
        } else if (c == '%' && i + 1 < exec.size() && exec[i + 1] == '%') {
            current += '%';
            ++i;
        } else {
            current += c;
        }
    }
    if (inArg) args.push_back(current);
    return args;
}

bool WriteDesktopEntry(const std::string& path, const std::string& name, const TShellLinkData& link,
                       std::string& error) {
    // The target is argument zero and is quoted like the rest. If empty it is written as a pair of
    // quotes, so the first real argument is not taken for the target on reading.
    std::vector<std::string> exec{RealPath(link.Target)};
    for (std::string& arg : SplitWindowsCommandLine(link.Arguments))
        exec.push_back(std::move(arg));
    std::string text = "[Desktop Entry]\nType=Application\nVersion=1.4\n";
    const auto line = [&](const char* key, const std::string& value) {
        // Empty values get no line; the reader then leaves the field at its default, which is
        // empty as well.
        if (!value.empty()) text += std::string(key) + "=" + EscapeValue(value) + "\n";
    };
    line("Name", name.empty() ? std::string("Link") : name);
    line("Exec", DesktopExecLine(exec));
    line("Path", RealPath(link.WorkingDirectory));
    line("Comment", link.Description);
    line("Icon", RealPath(link.IconFile));
    // Splitting loses the original quotes and spacing, so the raw text is kept beside Exec.
    line("X-Cutvane-Arguments", link.Arguments);
    text += "X-Cutvane-IconIndex=" + std::to_string(link.IconIndex) + "\n";
    text += "X-Cutvane-ShowCommand=" + std::to_string(link.ShowCommand) + "\n";
    text += "X-Cutvane-HotKey=" + std::to_string(link.HotKey) + "\n";
    return vcl::WriteFileAtomic(path, text, &error);
}

std::optional<TShellLinkData> ReadDesktopEntry(const std::string& path) {
    std::string text;
    if (!vcl::ReadTextFile(path, text)) return std::nullopt;
    bool inEntry = false, found = false;
    std::string exec, arguments;
    bool hasArguments = false;
    TShellLinkData link;
    for (const std::string& raw : vcl::SplitLines(text)) {
        if (raw.empty() || raw[0] == '#') continue;
        if (raw[0] == '[') {
            // A new group header ends the entry group, so keys of later groups, such as actions,
            // cannot overwrite the link's values.
            inEntry = raw == "[Desktop Entry]";
            found = found || inEntry;
            continue;
        }
        const size_t eq = raw.find('=');
        if (!inEntry || eq == std::string::npos) continue;
        std::string key = raw.substr(0, eq);
        while (!key.empty() && key.back() == ' ')
            key.pop_back();
        size_t start = eq + 1;
        while (start < raw.size() && raw[start] == ' ')
            ++start;
        const std::string value = UnescapeValue(std::string_view(raw).substr(start));
        if (key == "Exec")
            exec = value;
        else if (key == "Path")
            link.WorkingDirectory = value;
        else if (key == "Comment")
            link.Description = value;
        else if (key == "Icon")
            link.IconFile = value;
        else if (key == "X-Cutvane-Arguments") {
            arguments = value;
            hasArguments = true;
        } else if (key == "X-Cutvane-IconIndex")
            link.IconIndex = ToInt(value, 0);
        else if (key == "X-Cutvane-ShowCommand")
            link.ShowCommand = ToInt(value, 1);
        else if (key == "X-Cutvane-HotKey")
            link.HotKey = static_cast<uint16_t>(ToInt(value, 0));
    }
    if (!found) return std::nullopt;
    const std::vector<std::string> args = ParseDesktopExecLine(exec);
    if (!args.empty()) link.Target = args[0];
    // The stored text wins over the arguments found in Exec because it has the original quoting.
    // Entries from other programs lack the key, and theirs are joined from Exec with single
    // blanks.
    if (hasArguments) {
        link.Arguments = arguments;
    } else {
        for (size_t i = 1; i < args.size(); ++i)
            link.Arguments += (i > 1 ? " " : "") + args[i];
    }
    return link;
}

} // namespace win
