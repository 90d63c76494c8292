// TMemIniFile and TIniFile over one in-memory model of the file's lines.
#include "platform/rtl/IniFiles.h"

#include <algorithm>
#include <sys/stat.h>
#include <unordered_map>

#include "platform/rtl/FileNames.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TextFile.h"

namespace vcl {

namespace {

// Parses INI text into a Store of sections and lines, answers lookups from it and turns it back
// into text. Sections and keys are looked up by folded (lower-case) names through hash indexes
// that hold positions in vectors, so whatever moves elements must rebuild or invalidate the index.
// The section and key methods of TCustomIniFile run BeforeAccess first, then work on the Store,
// and those that change it end with AfterWrite. TIniFile uses these two hooks to reload a changed
// file and to write each change at once; TMemIniFile leaves them empty and works in memory until
// UpdateFile.
std::string Fold(std::string_view s) {
    return LowerCase(s);
}

// Names and values never carry line breaks into the file: they would start new lines there.
std::string OneLine(std::string_view s) {
    std::string r(s);
    std::replace_if(
        r.begin(), r.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return r;
}

bool IsBlankLine(std::string_view s) {
    return Trim(s).empty();
}

} // namespace

// One line of a section: a key with its value, or anything else (comment, blank, stray text) kept raw.
struct IniLine {
    bool isKey = false;
    std::string key;
    std::string value;
    // The source line as read, untrimmed; for lines that are not keys this is what gets written
    // back.
    std::string raw;
};

struct IniSection {
    std::string name;
    std::vector<IniLine> lines;
    // Folded key -> index of its first line; rebuilt after lines are removed.
    mutable std::unordered_map<std::string, size_t> index;
    // False means that the index must not be used; FindIndex then rebuilds it from lines on the
    // next lookup. Both are mutable so that lookups on a const section can do this.
    mutable bool indexValid = false;

    const IniLine* Find(std::string_view key) const {
        return FindIndex(key) < lines.size() ? &lines[FindIndex(key)] : nullptr;
    }
    // Returns lines.size() for a missing key, so callers compare with that before they index.
    // emplace keeps the entry already there, so of two lines with the same key the first one wins.
    size_t FindIndex(std::string_view key) const {
        if (!indexValid) {
            index.clear();
            for (size_t i = 0; i < lines.size(); ++i)
                if (lines[i].isKey) index.emplace(Fold(lines[i].key), i);
            indexValid = true;
        }
        const auto it = index.find(Fold(key));
        return it == index.end() ? lines.size() : it->second;
    }
    void Append(IniLine line) {
        // Behind the last non-blank line, so blank lines before the next section stay there.
        size_t at = lines.size();
        while (at > 0 && !lines[at - 1].isKey && IsBlankLine(lines[at - 1].raw))
            --at;
        // Adding at the very end moves no other line, so the index can be extended in place.
        // Inserting before trailing blank lines shifts them, and the index is dropped instead.
        if (line.isKey && indexValid && at == lines.size()) {
            index.emplace(Fold(line.key), at);
        } else {
            indexValid = false;
        }
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
    }
};

struct TCustomIniFile::Store {
    std::vector<std::string> preamble; // lines before the first section
    std::vector<IniSection> sections;
    // Folded section name -> position in sections; there is one entry for each section, as Get
    // adds a section only when Find fails.
    std::unordered_map<std::string, size_t> sectionIndex;

    IniSection* Find(std::string_view name) {
        const auto it = sectionIndex.find(Fold(name));
        return it == sectionIndex.end() ? nullptr : &sections[it->second];
    }
    // The reference points into the sections vector, so it holds only until the next Get that adds
    // a section, or until Erase or Clear.
    IniSection& Get(std::string_view name) {
        if (IniSection* s = Find(name)) return *s;
        sectionIndex.emplace(Fold(name), sections.size());
        sections.push_back(IniSection{std::string(name), {}, {}, false});
        return sections.back();
    }
    void Erase(std::string_view name) {
        const auto it = sectionIndex.find(Fold(name));
        if (it == sectionIndex.end()) return;
        sections.erase(sections.begin() + static_cast<std::ptrdiff_t>(it->second));
        // Sections behind the erased one move down by one, so all stored positions are computed
        // again.
        sectionIndex.clear();
        for (size_t i = 0; i < sections.size(); ++i)
            sectionIndex.emplace(Fold(sections[i].name), i);
    }
    void Clear() {
        preamble.clear();
        sections.clear();
        sectionIndex.clear();
    }

    void Parse(const std::vector<std::string>& lines) {
        Clear();
        IniSection* current = nullptr;
        for (const std::string& raw : lines) {
            const std::string t = Trim(raw);
            if (!t.empty() && t[0] == '[' && t.find(']') != std::string::npos) {
                // A closing bracket at the end of the line wins over an earlier one: "[a]b]" names
                // the section "a]b", while "[a] x" falls back to the first bracket and names "a".
                const size_t close = t.back() == ']' ? t.size() - 1 : t.find(']');
                // A header seen before returns the existing section, so repeated sections merge
                // into the first. Get may reallocate the vector, but current is set anew from its
                // result, so it does not dangle.
                current = &Get(Trim(std::string_view(t).substr(1, close - 1)));
                continue;
            }
            IniLine line;
            line.raw = raw;
            const size_t eq = t.find('=');
            // Only the first "=" splits, so "a=b=c" has the key "a" and the value "b=c". A line
            // that starts with "=" has no key name and stays raw text.
            if (!t.empty() && t[0] != ';' && eq != std::string::npos && eq > 0) {
                line.isKey = true;
                line.key = Trim(std::string_view(t).substr(0, eq));
                line.value = Trim(std::string_view(t).substr(eq + 1));
            }
            if (current)
                current->lines.push_back(std::move(line));
            else
                preamble.push_back(raw);
        }
        // Lines were added directly and not through Append, so the indexes do not know them yet.
        for (auto& s : sections)
            s.indexValid = false;
    }

    std::vector<std::string> Lines() const {
        std::vector<std::string> out = preamble;
        for (const IniSection& s : sections) {
            // Sections are set apart by a blank line; the file's own blank lines are kept as they are.
            if (&s != &sections.front() && !out.empty() && !IsBlankLine(out.back())) out.emplace_back();
            out.push_back("[" + s.name + "]");
            for (const IniLine& l : s.lines)
                out.push_back(l.isKey ? l.key + "=" + l.value : l.raw);
        }
        return out;
    }
};

TCustomIniFile::TCustomIniFile(std::string fileName)
    : fileName_(std::move(fileName)), store_(std::make_unique<Store>()) {
    LoadFromDisk();
}

TCustomIniFile::~TCustomIniFile() = default;

void TCustomIniFile::LoadFromDisk() {
    std::string text;
    // A missing or unreadable file is an empty INI; the error stays visible in LastError().
    if (!ReadTextFile(fileName_, text, &lastError_)) {
        text.clear();
        struct stat st {};
        // When the file exists but could not be read, stat succeeds and the error text from
        // ReadTextFile is kept.
        if (::stat(fileName_.c_str(), &st) != 0) lastError_.clear(); // simply not there yet
    } else {
        lastError_.clear();
    }
    store_->Parse(SplitLines(text));
}

std::string TCustomIniFile::ReadString(std::string_view section, std::string_view ident,
                                       std::string_view def) {
    BeforeAccess();
    const IniSection* s = store_->Find(section);
    const IniLine* l = s ? s->Find(ident) : nullptr;
    if (!l) return std::string(def);
    const std::string& v = l->value;
    // The length test matters for a value that is a single quote character: it would match itself
    // as both opening and closing quote.
    if (stripQuotes_ && v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0])
        return v.substr(1, v.size() - 2);
    return v;
}

void TCustomIniFile::WriteString(std::string_view section, std::string_view ident, std::string_view value) {
    BeforeAccess();
    IniSection& s = store_->Get(OneLine(section));
    // FindIndex also makes the index valid, which lets Append extend it when the key is new.
    const size_t i = s.FindIndex(ident);
    if (i < s.lines.size()) {
        s.lines[i].value = OneLine(value);
    } else {
        IniLine line;
        line.isKey = true;
        line.key = OneLine(ident);
        line.value = OneLine(value);
        s.Append(std::move(line));
    }
    AfterWrite();
}

int32_t TCustomIniFile::ReadInteger(std::string_view section, std::string_view ident, int32_t def) {
    // A missing key reads as "", which is no number, so it ends in def the same way as unreadable
    // text.
    return StrToIntDef(Trim(ReadString(section, ident, "")), def);
}

void TCustomIniFile::WriteInteger(std::string_view section, std::string_view ident, int32_t value) {
    WriteString(section, ident, IntToStr(value));
}

double TCustomIniFile::ReadFloat(std::string_view section, std::string_view ident, double def) {
    return StrToFloatDef(ReadString(section, ident, ""), def);
}

void TCustomIniFile::WriteFloat(std::string_view section, std::string_view ident, double value) {
    WriteString(section, ident, FloatToStr(value));
}

bool TCustomIniFile::ReadBool(std::string_view section, std::string_view ident, bool def) {
    // def travels through ReadInteger as 1 or 0, so a missing or unreadable value comes back as
    // def.
    return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(std::string_view section, std::string_view ident, bool value) {
    WriteString(section, ident, value ? "1" : "0");
}

bool TCustomIniFile::ReadBoolText(std::string_view section, std::string_view ident, bool def) {
    // def is passed as text, so a missing key compares equal to "TRUE" exactly when def is true.
    return SameText(ReadString(section, ident, def ? "TRUE" : "FALSE"), "TRUE");
}

void TCustomIniFile::WriteBoolText(std::string_view section, std::string_view ident, bool value) {
    WriteString(section, ident, value ? "TRUE" : "FALSE");
}

void TCustomIniFile::ReadSection(std::string_view section, TStringList& keys) {
    BeforeAccess();
    keys.Clear();
    if (const IniSection* s = store_->Find(section))
        for (const IniLine& l : s->lines)
            if (l.isKey) keys.Add(l.key);
}

void TCustomIniFile::ReadSectionLines(std::string_view section, TStringList& lines) {
    BeforeAccess();
    lines.Clear();
    if (const IniSection* s = store_->Find(section))
        for (const IniLine& l : s->lines) {
            const std::string t = Trim(l.raw);
            if (!t.empty() && t[0] != ';') lines.Add(t);
        }
}

void TCustomIniFile::ReadSections(TStringList& sections) {
    BeforeAccess();
    sections.Clear();
    for (const IniSection& s : store_->sections)
        sections.Add(s.name);
}

void TCustomIniFile::ReadSectionValues(std::string_view section, TStringList& values) {
    BeforeAccess();
    values.Clear();
    if (const IniSection* s = store_->Find(section))
        for (const IniLine& l : s->lines)
            if (l.isKey) values.Add(l.key + "=" + l.value);
}

void TCustomIniFile::EraseSection(std::string_view section) {
    BeforeAccess();
    // Without the section nothing changes, so AfterWrite is skipped and TIniFile does not rewrite
    // the file.
    if (!store_->Find(section)) return;
    store_->Erase(section);
    AfterWrite();
}

void TCustomIniFile::DeleteKey(std::string_view section, std::string_view ident) {
    BeforeAccess();
    IniSection* s = store_->Find(section);
    if (!s || s->FindIndex(ident) >= s->lines.size()) return;
    // Every line of that key goes, so a second one in the file cannot show through.
    std::erase_if(s->lines, [&](const IniLine& l) { return l.isKey && SameText(l.key, ident); });
    // Lines behind the removed ones have moved, so the stored positions no longer fit.
    s->indexValid = false;
    AfterWrite();
}

bool TCustomIniFile::SectionExists(std::string_view section) {
    BeforeAccess();
    return store_->Find(section) != nullptr;
}

bool TCustomIniFile::ValueExists(std::string_view section, std::string_view ident) {
    BeforeAccess();
    const IniSection* s = store_->Find(section);
    return s && s->Find(ident);
}

bool TCustomIniFile::UpdateFile() {
    std::string text;
    for (const std::string& l : store_->Lines()) {
        text += l;
        // Every line ends in CR LF, the last one included.
        text += "\r\n";
    }
    if (!WriteFileAtomic(fileName_, text, &lastError_)) return false;
    lastError_.clear();
    return true;
}

TMemIniFile::TMemIniFile(std::string fileName) : TCustomIniFile(std::move(fileName)) {}

void TMemIniFile::Clear() {
    // Goes to the Store directly, without the BeforeAccess and AfterWrite hooks.
    store().Clear();
}

void TMemIniFile::Rename(std::string fileName, bool reload) {
    SetFileName(std::move(fileName));
    // Without reload the content in memory stays and goes to the new name at the next UpdateFile.
    if (reload) LoadFromDisk();
}

void TMemIniFile::GetStrings(TStringList& lines) {
    lines.Clear();
    for (std::string& l : store().Lines())
        lines.Add(std::move(l));
}

void TMemIniFile::SetStrings(const TStringList& lines) {
    store().Parse(lines.Items());
}

TIniFile::TIniFile(std::string fileName) : TCustomIniFile(std::move(fileName)) {
    stripQuotes_ = true;
    // The base constructor has already loaded the file; this stamp lets the first access skip a
    // second load if nothing changed.
    FileStamp(FileName(), stampSize_, stampTime_);
}

void TIniFile::BeforeAccess() {
    int64_t size, time;
    // The stamp is taken before the load. If the file changes while it is being read, the next
    // call sees a different stamp and loads again.
    FileStamp(FileName(), size, time);
    // A missing file gives -1 for both, so as long as it stays missing it is not loaded again on
    // each access.
    if (size == stampSize_ && time == stampTime_) return;
    LoadFromDisk();
    stampSize_ = size;
    stampTime_ = time;
}

void TIniFile::AfterWrite() {
    ok_ = UpdateFile();
    // Takes over the stamp of the file just written, so that the next BeforeAccess does not
    // mistake our own write for a change from outside.
    FileStamp(FileName(), stampSize_, stampTime_);
}

} // namespace vcl
