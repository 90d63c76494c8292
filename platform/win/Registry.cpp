/*
 * Maps registry keys to folders and the values of a key to a text file inside its folder. A
 * TRegistry is a cursor: opening, closing or changing the root sets its path, folder and read-only
 * flag together, and the value methods then work on that folder. Values are not cached; a read
 * loads the file, and a write or delete loads it, changes the list and replaces the whole file.
 * Key paths pass through Split and then KeyFolder, which finds or creates one level at a time.
 */
#include "platform/win/Registry.h"

#include "platform/win/ShellFolders.h"
#include "platform/win/WinPaths.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace win {
namespace {

constexpr const char* kValuesFile = ".values";

// Makes a key name usable as one folder name. Escaping "/" keeps it to one level, and escaping a
// leading "." keeps it apart from ".values" and from the "." and ".." entries: ".." becomes
// "%2E.". "%" is escaped as well, so a name that really contains "%2F" comes back unchanged.
std::string EscapeKeyName(std::string_view name) {
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c == '/')
            out += "%2F";
        else if (c == '%')
            out += "%25";
        else if (c == '.' && i == 0)
            out += "%2E";
        else
            out += c;
    }
    return out;
}

std::string UnescapeKeyName(std::string_view name) {
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        // Both digits must lie inside the name: in "a%2F" the "%" is at 1 and 1 + 2 < 4 holds. A
        // "%" without two hex digits after it is kept as it stands.
        if (name[i] == '%' && i + 2 < name.size()) {
            const std::string hex(name.substr(i + 1, 2));
            char* end = nullptr;
            const long code = std::strtol(hex.c_str(), &end, 16);
            if (hex.size() == 2 && end == hex.c_str() + 2) {
                out += static_cast<char>(code);
                i += 2;
                continue;
            }
        }
        out += name[i];
    }
    return out;
}

// Line feeds and carriage returns must not reach the file raw, because LoadValues reads one value
// per line. Escaping "=" lets UnescapeUntil find the real end of a name: the name "a=b" with text
// "c" is stored as "a\=b=c".
std::string EscapeText(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '=':
            out += "\\=";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Unescapes text from pos up to the first unescaped stop character (or the end); pos moves past it.
std::string UnescapeUntil(std::string_view line, size_t& pos, char stop) {
    std::string out;
    while (pos < line.size() && line[pos] != stop) {
        char c = line[pos++];
        if (c == '\\' && pos < line.size()) {
            const char e = line[pos++];
            // Only n and r have a special meaning; after a backslash any other character stands
            // for itself, which covers "\\" and "\=". A backslash at the very end of the line is
            // kept.
            c = e == 'n' ? '\n' : e == 'r' ? '\r' : e;
        }
        out += c;
    }
    if (pos < line.size()) ++pos;
    return out;
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

TRegistry::TRegistry(THKey root) : FRootKey(root) {
    CloseKey();
}

std::string TRegistry::RootFolder(THKey root) {
    const std::string base =
        root == HKEY_LOCAL_MACHINE ? SpecialFolderPath(sfCommonAppData) : UserConfigHome();
    return base + "/Morvane/registry";
}

void TRegistry::SetRootKey(THKey root) {
    FRootKey = root;
    CloseKey();
}

// Also lifts the read-only state. The root folder is only named here, not created, so it may not
// exist until the first write or creating open.
void TRegistry::CloseKey() {
    FCurrentPath.clear();
    FCurrentFolder = RootFolder(FRootKey);
    FReadOnly = false;
}

// Turns a key path into its levels, counted from the root. With "Software" current, "App\Main"
// gives Software, App, Main, while "\App" gives App alone. Empty pieces are dropped, so doubled or
// trailing backslashes do no harm, and an empty key means the current key.
std::vector<std::string> TRegistry::Split(std::string_view key) const {
    std::vector<std::string> parts;
    const bool absolute = !key.empty() && key.front() == '\\';
    if (!absolute && !FCurrentPath.empty()) {
        // The added leading backslash makes the inner call absolute, so the recursion ends after
        // one level.
        std::vector<std::string> current = Split("\\" + FCurrentPath);
        parts.swap(current);
    }
    size_t pos = 0;
    while (pos <= key.size()) {
        size_t end = key.find('\\', pos);
        if (end == std::string_view::npos) end = key.size();
        if (end > pos) parts.emplace_back(key.substr(pos, end - pos));
        pos = end + 1;
    }
    return parts;
}

// The folder of a key, each level found under the case rule; "" when a level is missing and
// create is false or it cannot be made.
std::string TRegistry::KeyFolder(const std::vector<std::string>& parts, bool create) const {
    std::string folder = RootFolder(FRootKey);
    if (create) {
        std::error_code ec;
        fs::create_directories(folder, ec);
    }
    if (!IsFolder(folder)) return {};
    for (const std::string& part : parts) {
        const std::string name = EscapeKeyName(part);
        // An existing folder keeps its spelling: opening "software" where "Software" exists uses
        // that folder instead of making a second one.
        const std::string found = FindEntryNoCase(folder, name);
        const std::string next = folder + "/" + (found.empty() ? name : found);
        if (found.empty()) {
            // Levels made before a failure stay behind; only the result is empty.
            if (!create || ::mkdir(next.c_str(), 0777) != 0) return {};
        } else if (!IsFolder(next)) {
            return {};
        }
        folder = next;
    }
    return folder;
}

bool TRegistry::OpenKey(std::string_view key, bool canCreate) {
    const std::vector<std::string> parts = Split(key);
    const std::string folder = KeyFolder(parts, canCreate);
    // The current key is changed only after the folder is found, so a failed open leaves path,
    // folder and read-only state as they were.
    if (folder.empty()) return false;
    FCurrentFolder = folder;
    FCurrentPath.clear();
    for (const std::string& part : parts)
        FCurrentPath += (FCurrentPath.empty() ? "" : "\\") + part;
    FReadOnly = false;
    return true;
}

bool TRegistry::OpenKeyReadOnly(std::string_view key) {
    if (!OpenKey(key, false)) return false;
    // Must follow OpenKey, which clears the flag on success.
    FReadOnly = true;
    return true;
}

bool TRegistry::KeyExists(std::string_view key) const {
    return !KeyFolder(Split(key), false).empty();
}

std::vector<TRegistry::TValue> TRegistry::LoadValues() const {
    std::vector<TValue> values;
    std::ifstream in(FCurrentFolder + "/" + kValuesFile);
    std::string line;
    while (std::getline(in, line)) {
        // A carriage return inside a value is stored escaped, so a raw one here can only belong to
        // a line ending such as an outside editor writes.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t colon = line.find(':');
        // Lines without a known kind before the first colon are skipped, the heading line among
        // them. They are not kept in the list, so the next save drops them.
        if (colon == std::string::npos) continue;
        const std::string kind = line.substr(0, colon);
        if (kind != "sz" && kind != "dword") continue;
        size_t pos = colon + 1;
        TValue value;
        value.IsString = kind == "sz";
        value.Name = UnescapeUntil(line, pos, '=');
        value.Data = UnescapeUntil(line, pos, '\0');
        values.push_back(std::move(value));
    }
    return values;
}

// Writes the whole list to a temporary file and renames it over the old one. The temporary file
// lies in the same folder because a rename replaces a file in one step only within one file
// system. On failure it is removed and the old values remain.
bool TRegistry::SaveValues(const std::vector<TValue>& values) const {
    std::string text = "; registry key " + FCurrentPath + "\n";
    for (const TValue& value : values)
        text += (value.IsString ? "sz:" : "dword:") + EscapeText(value.Name) + "=" + EscapeText(value.Data) +
                "\n";
    // A new file of this process only (O_EXCL), with the usual permissions of a new file.
    static std::atomic<unsigned> counter{0};
    // The process id separates programs and the counter separates saves within this one, so two
    // saves do not pick the same name.
    const std::string temp = FCurrentFolder + "/" + kValuesFile + ".tmp-" + std::to_string(::getpid()) + "-" +
                             std::to_string(++counter);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = true;
    for (size_t done = 0; ok && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        // A write may be interrupted or take only part of the text; the loop goes on from done
        // until everything is written or a real error occurs.
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    // The call stands before "&& ok" so that it runs even after a failed write; the same order
    // below makes sure the descriptor is closed. Syncing before the rename puts the data on disk
    // before the new file takes the old one's name.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (ok && std::rename(temp.c_str(), (FCurrentFolder + "/" + kValuesFile).c_str()) == 0) return true;
    std::remove(temp.c_str());
    return false;
}

// The result points into the given list, so callers must keep that list alive while they use it.
const TRegistry::TValue* TRegistry::FindValue(const std::vector<TValue>& values,
                                              std::string_view name) const {
    for (const TValue& value : values)
        if (SameName(value.Name, name)) return &value;
    return nullptr;
}

bool TRegistry::ValueExists(std::string_view name) const {
    return FindValue(LoadValues(), name) != nullptr;
}

std::string TRegistry::ReadString(std::string_view name) const {
    const std::vector<TValue> values = LoadValues();
    const TValue* value = FindValue(values, name);
    return value && value->IsString ? value->Data : std::string();
}

int32_t TRegistry::ReadInteger(std::string_view name) const {
    const std::vector<TValue> values = LoadValues();
    const TValue* value = FindValue(values, name);
    if (!value || value->IsString) return 0;
    // Text that does not start with a number reads as 0.
    return static_cast<int32_t>(std::strtol(value->Data.c_str(), nullptr, 10));
}

bool TRegistry::Store(std::string_view name, bool isString, std::string data) {
    if (FReadOnly) return false;
    // A key other than the root got its folder when it was opened. If that folder has since been
    // deleted, the check below fails and the write does not bring the key back.
    if (FCurrentPath.empty()) {
        std::error_code ec;
        fs::create_directories(FCurrentFolder, ec);
    }
    if (!IsFolder(FCurrentFolder)) return false;
    std::vector<TValue> values = LoadValues();
    auto it =
        std::find_if(values.begin(), values.end(), [&](const TValue& v) { return SameName(v.Name, name); });
    if (it == values.end()) {
        values.push_back({isString, std::string(name), std::move(data)});
    } else {
        // A value already there keeps its position and its first spelling; type and data are
        // replaced, so writing a string over an integer changes its kind.
        it->IsString = isString;
        it->Data = std::move(data);
    }
    return SaveValues(values);
}

bool TRegistry::WriteString(std::string_view name, std::string_view value) {
    return Store(name, true, std::string(value));
}

bool TRegistry::WriteInteger(std::string_view name, int32_t value) {
    return Store(name, false, std::to_string(value));
}

std::vector<std::string> TRegistry::GetKeyNames() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(FCurrentFolder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory(ec)) names.push_back(UnescapeKeyName(it->path().filename().string()));
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string fa = FoldCase(a), fb = FoldCase(b);
        // Names equal after folding are ordered by their exact bytes, so the result does not
        // depend on the order the folder lists them in.
        return fa != fb ? fa < fb : a < b;
    });
    return names;
}

std::vector<std::string> TRegistry::GetValueNames() const {
    std::vector<std::string> names;
    for (const TValue& value : LoadValues())
        names.push_back(value.Name);
    return names;
}

bool TRegistry::DeleteKey(std::string_view key) {
    // An empty name never means "the current key": deleting is always of a named key.
    if (key.find_first_not_of('\\') == std::string_view::npos || FReadOnly) return false;
    const std::vector<std::string> parts = Split(key);
    const std::string folder = KeyFolder(parts, false);
    if (folder.empty()) return false;
    std::error_code ec;
    // Removes the folder tree, and with it the value files of all keys below.
    fs::remove_all(folder, ec);
    return !ec;
}

bool TRegistry::DeleteValue(std::string_view name) {
    if (FReadOnly) return false;
    std::vector<TValue> values = LoadValues();
    auto it =
        std::find_if(values.begin(), values.end(), [&](const TValue& v) { return SameName(v.Name, name); });
    if (it == values.end()) return false;
    values.erase(it);
    return SaveValues(values);
}

} // namespace win
