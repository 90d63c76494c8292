// The registry kept as files: one folder per key, its values in a small INI-like file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace win {

// The two roots the system uses.
//   HKEY_CURRENT_USER   UserConfigHome()/Morvane/registry
//   HKEY_LOCAL_MACHINE  SpecialFolderPath(sfCommonAppData)/Morvane/registry
// Below a root every key is a folder (the name as first written; "/", "%" and a leading "." are
// written as %2F, %25, %2E) holding the file ".values" with one line per value:
//   sz:Name=text        a string value
//   dword:Name=42       an integer value
// where "\", "=", line feed and carriage return in names and texts are written as \\, \=, \n, \r.
// The file is replaced through a temporary file and a rename, so a crash never leaves half of it.
// Key and value names match under the system's case rule (WinPaths.h).
enum THKey : uint32_t {
    HKEY_CURRENT_USER = 0x80000001u,
    HKEY_LOCAL_MACHINE = 0x80000002u,
};

class TRegistry {
public:
    explicit TRegistry(THKey root = HKEY_CURRENT_USER);

    THKey RootKey() const { return FRootKey; }
    // Changing the root closes the current key.
    void SetRootKey(THKey root);

    // Key paths are "\"-separated; a path starting with "\" starts at the root, any other path at the
    // current key. OpenKey makes the key current; with canCreate, missing keys are created.
    bool OpenKey(std::string_view key, bool canCreate);
    // Makes an existing key current for reading only; writes then fail.
    bool OpenKeyReadOnly(std::string_view key);
    // Back to the root.
    void CloseKey();
    // The current key's path below the root, "\"-separated, as given to OpenKey ("" at the root).
    const std::string& CurrentPath() const { return FCurrentPath; }

    bool KeyExists(std::string_view key) const;
    bool ValueExists(std::string_view name) const;

    // A value that is missing or of the other type reads as "" or 0; callers test ValueExists.
    std::string ReadString(std::string_view name) const;
    int32_t ReadInteger(std::string_view name) const;
    // False when the value cannot be stored (read-only key, file system error).
    bool WriteString(std::string_view name, std::string_view value);
    bool WriteInteger(std::string_view name, int32_t value);

    // Names of the current key's sub-keys (sorted without regard to case) and values (stored order).
    std::vector<std::string> GetKeyNames() const;
    std::vector<std::string> GetValueNames() const;

    // Deletes a key with everything below it; false when it does not exist or cannot be removed, and for
    // an empty name (which never means the current key).
    bool DeleteKey(std::string_view key);
    bool DeleteValue(std::string_view name);

    // The folder of a root.
    static std::string RootFolder(THKey root);

private:
    struct TValue {
        bool IsString = true;
        std::string Name;
        std::string Data;
    };

    std::vector<std::string> Split(std::string_view key) const;
    std::string KeyFolder(const std::vector<std::string>& parts, bool create) const;
    std::vector<TValue> LoadValues() const;
    bool SaveValues(const std::vector<TValue>& values) const;
    const TValue* FindValue(const std::vector<TValue>& values, std::string_view name) const;
    bool Store(std::string_view name, bool isString, std::string data);

    THKey FRootKey;
    std::string FCurrentPath;
    std::string FCurrentFolder;
    bool FReadOnly = false;
};

} // namespace win
