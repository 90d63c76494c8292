// INI files: TMemIniFile (held in memory, written by UpdateFile) and TIniFile (every write goes to
// the file at once), with case-insensitive sections and keys and the file's order kept.
//
// Files are read as UTF-8 or Windows-1252 and written as UTF-8 through a temporary file renamed over
// the old one. A missing file reads as an empty INI. Lines are "[Section]" and "Key=Value" with blanks
// around names and values ignored; comments (";") and blank lines are kept where they stand. Line
// breaks in written names and values become blanks so that a value can never add lines to the file.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/StringList.h"

namespace vcl {

class TCustomIniFile {
public:
    explicit TCustomIniFile(std::string fileName);
    virtual ~TCustomIniFile();
    TCustomIniFile(const TCustomIniFile&) = delete;
    TCustomIniFile& operator=(const TCustomIniFile&) = delete;

    const std::string& FileName() const { return fileName_; }

    // ReadString: the value, or def when the section or key is missing.
    std::string ReadString(std::string_view section, std::string_view ident, std::string_view def);
    void WriteString(std::string_view section, std::string_view ident, std::string_view value);
    // ReadInteger: decimal or hexadecimal ("$1F", "0x1F"); def when missing or unreadable.
    int32_t ReadInteger(std::string_view section, std::string_view ident, int32_t def);
    void WriteInteger(std::string_view section, std::string_view ident, int32_t value);
    // ReadFloat: "." always; def when missing, empty or unreadable. WriteFloat writes FloatToStr.
    double ReadFloat(std::string_view section, std::string_view ident, double def);
    void WriteFloat(std::string_view section, std::string_view ident, double value);
    // ReadBool/WriteBool, the class library's form: read as an integer, true when not 0 (so "TRUE"
    // reads as def); written as "1" or "0".
    bool ReadBool(std::string_view section, std::string_view ident, bool def);
    void WriteBool(std::string_view section, std::string_view ident, bool value);
    // ReadBoolText/WriteBoolText, the system's own form: "TRUE" in any case is true, any other text
    // false, a missing key def; written as "TRUE" or "FALSE".
    bool ReadBoolText(std::string_view section, std::string_view ident, bool def);
    void WriteBoolText(std::string_view section, std::string_view ident, bool value);

    // ReadSection: the key names of a section in file order. ReadSections: the section names.
    // ReadSectionValues: "Key=Value" for every key of the section.
    void ReadSection(std::string_view section, TStringList& keys);
    // ReadSectionLines: every line of the section that is neither blank nor a comment, trimmed and
    // whole ("Key=Value" as written), in file order: sections used as lists of text lines.
    void ReadSectionLines(std::string_view section, TStringList& lines);
    void ReadSections(TStringList& sections);
    void ReadSectionValues(std::string_view section, TStringList& values);
    void EraseSection(std::string_view section);
    void DeleteKey(std::string_view section, std::string_view ident);
    bool SectionExists(std::string_view section);
    bool ValueExists(std::string_view section, std::string_view ident);

    // UpdateFile: writes the whole INI to FileName; false when that fails (LastError() says why).
    virtual bool UpdateFile();
    const std::string& LastError() const { return lastError_; }

protected:
    struct Store;
    // Called before every read or write, and after every write.
    virtual void BeforeAccess() {}
    virtual void AfterWrite() {}
    void LoadFromDisk();
    Store& store() { return *store_; }
    void SetFileName(std::string name) { fileName_ = std::move(name); }
    void SetLastError(std::string e) { lastError_ = std::move(e); }
    bool stripQuotes_ = false; // values in matching quotes are read without them

private:
    std::string fileName_;
    std::unique_ptr<Store> store_;
    std::string lastError_;
};

// The INI held in memory: read once at creation, written only by UpdateFile.
class TMemIniFile : public TCustomIniFile {
public:
    explicit TMemIniFile(std::string fileName);
    // Clear: empties the INI in memory (the file is untouched).
    void Clear();
    // Rename: carries a new file name; with reload the INI is read again from that file.
    void Rename(std::string fileName, bool reload);
    // GetStrings: the INI as the lines it would write. SetStrings: replaces it with those lines.
    void GetStrings(TStringList& lines);
    void SetStrings(const TStringList& lines);
};

// The INI on disk: each read sees the file as it is now, each write rewrites the file at once.
// Values in matching single or double quotes are read without them.
class TIniFile : public TCustomIniFile {
public:
    explicit TIniFile(std::string fileName);
    // Ok: whether the last write reached the disk (LastError() says why not).
    bool Ok() const { return ok_; }

protected:
    void BeforeAccess() override;
    void AfterWrite() override;

private:
    bool ok_ = true;
    int64_t stampSize_ = -1;
    int64_t stampTime_ = -1;
};

} // namespace vcl
