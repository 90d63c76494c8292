// TStringList: an ordered list of UTF-8 strings, each with an optional pointer-sized tag, with the
// run-time library's sorting, duplicate, name=value and delimited-text rules.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {

// Raised for an index out of range, an insert into a sorted list, or a refused duplicate.
class EStringListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What Add does with a string already in a sorted list.
enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList {
public:
    using const_iterator = std::vector<std::string>::const_iterator;
    // CustomSort comparison: negative, 0 or positive for the items at the two indexes.
    using TStringListSortCompare = std::function<int(const TStringList& list, int index1, int index2)>;

    TStringList() = default;
    TStringList(std::initializer_list<std::string> items);

    int Count() const { return static_cast<int>(items_.size()); }
    // Strings[i]: throws EStringListError when i is out of range. Writing through the non-const form
    // must keep a sorted list in order (Put checks nothing either).
    const std::string& operator[](int index) const;
    std::string& operator[](int index);
    const std::string& Strings(int index) const { return (*this)[index]; }
    void Put(int index, std::string s);
    // Objects[i]: the tag carried beside each string (0 unless set).
    intptr_t Objects(int index) const;
    void PutObject(int index, intptr_t object);

    // Add: appends, or in a sorted list inserts at its place (Duplicates decides about equal strings;
    // dupIgnore returns the existing index). Returns the index of the string.
    int Add(std::string s);
    int AddObject(std::string s, intptr_t object);
    void AddStrings(const TStringList& other);
    // Insert: at index (0..Count); not allowed on a sorted list.
    void Insert(int index, std::string s);
    void InsertObject(int index, std::string s, intptr_t object);
    void Delete(int index);
    void Clear();
    void Exchange(int index1, int index2);
    void Move(int curIndex, int newIndex);

    // IndexOf: index of the first string equal to s under CaseSensitive, -1 when absent.
    int IndexOf(std::string_view s) const;
    int IndexOfObject(intptr_t object) const;
    // Find: for a sorted list, true when s is present; index = its first position or where it would go.
    bool Find(std::string_view s, int& index) const;

    bool Sorted() const { return sorted_; }
    void SetSorted(bool sorted); // sorting on when it was off sorts at once
    TDuplicates Duplicates() const { return duplicates_; }
    void SetDuplicates(TDuplicates d) { duplicates_ = d; }
    bool CaseSensitive() const { return caseSensitive_; } // default false (ASCII case rules)
    void SetCaseSensitive(bool on);                       // re-sorts a sorted list
    void Sort();
    void CustomSort(const TStringListSortCompare& compare);
    // CompareStrings: the comparison the list uses (CompareStr or CompareText).
    int CompareStrings(std::string_view a, std::string_view b) const;

    // Name=value entries. Names(i): text before the first separator ("" without one); Values(name):
    // text after it for the first entry of that name ("" when absent); SetValue with "" deletes the
    // entry, else replaces it or appends "name=value".
    char NameValueSeparator() const { return nameValueSeparator_; }
    void SetNameValueSeparator(char c) { nameValueSeparator_ = c; }
    std::string Names(int index) const;
    std::string Values(std::string_view name) const;
    void SetValue(std::string_view name, std::string_view value);
    std::string ValueFromIndex(int index) const;
    void SetValueFromIndex(int index, std::string_view value);
    int IndexOfName(std::string_view name) const;

    // Delimited text. Reading: an item holding the quote, the delimiter or (unless StrictDelimiter) a
    // blank or control character is quoted with doubled inner quotes; a list of one empty string is
    // two quotes. Writing: the list is cleared and filled from the text; unless StrictDelimiter, blanks
    // also separate items and surround them.
    char Delimiter() const { return delimiter_; } // default ','
    void SetDelimiter(char c) { delimiter_ = c; }
    char QuoteChar() const { return quoteChar_; } // default '"'
    void SetQuoteChar(char c) { quoteChar_ = c; }
    bool StrictDelimiter() const { return strictDelimiter_; } // default false
    void SetStrictDelimiter(bool on) { strictDelimiter_ = on; }
    std::string DelimitedText() const;
    void SetDelimitedText(std::string_view text);
    // CommaText: DelimitedText with ',' and '"' and StrictDelimiter off, whatever the properties say.
    std::string CommaText() const;
    void SetCommaText(std::string_view text);

    // Text: every string followed by LineBreak. SetText splits at CR LF, LF or CR; a final line break
    // makes no empty last line.
    const std::string& LineBreak() const { return lineBreak_; } // default "\r\n"
    void SetLineBreak(std::string lb) { lineBreak_ = std::move(lb); }
    std::string Text() const;
    void SetText(std::string_view text);

    // LoadFromFile: replaces the list with the lines of the file (UTF-8, else Windows-1252; BOM
    // dropped); false and an empty list when it cannot be read. SaveToFile writes Text as UTF-8 through
    // a temporary file renamed over the old one; false when it fails. LastError() says why.
    bool LoadFromFile(const std::string& fileName);
    bool SaveToFile(const std::string& fileName) const;
    const std::string& LastError() const { return lastError_; }

    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }
    const std::vector<std::string>& Items() const { return items_; }

private:
    void CheckIndex(int index) const;
    void InsertItem(int index, std::string s, intptr_t object);
    void SortBy(const std::function<bool(int, int)>& less);
    std::string DelimitedTextWith(char delimiter, char quote, bool strict) const;
    void SetDelimitedTextWith(std::string_view text, char delimiter, char quote, bool strict);

    std::vector<std::string> items_;
    std::vector<intptr_t> objects_;
    bool sorted_ = false;
    bool caseSensitive_ = false;
    TDuplicates duplicates_ = dupIgnore;
    char nameValueSeparator_ = '=';
    char delimiter_ = ',';
    char quoteChar_ = '"';
    bool strictDelimiter_ = false;
    std::string lineBreak_ = "\r\n";
    mutable std::string lastError_;
};

} // namespace vcl
