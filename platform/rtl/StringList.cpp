// TStringList.
#include "platform/rtl/StringList.h"

#include <algorithm>
#include <numeric>

#include "platform/rtl/Strings.h"
#include "platform/rtl/TextFile.h"

namespace vcl {

namespace {
// NUL is left out because the delimited-text parser reads '\0' past the end of its text; counting
// it as blank would keep its skipping loop running for ever. The unsigned cast keeps bytes from
// 0x80 up, such as those of UTF-8 letters, from comparing as negative and passing for blanks.
bool IsBlank(char c) {
    return c != '\0' && static_cast<unsigned char>(c) <= ' ';
}
} // namespace

TStringList::TStringList(std::initializer_list<std::string> items) {
    for (const auto& s : items)
        Add(s);
}

// Guards the indexed access of the other methods. The negative test has to come before their cast
// to size_t, which would turn -1 into a huge position.
void TStringList::CheckIndex(int index) const {
    if (index < 0 || index >= Count())
        throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
}

const std::string& TStringList::operator[](int index) const {
    CheckIndex(index);
    return items_[static_cast<size_t>(index)];
}

std::string& TStringList::operator[](int index) {
    CheckIndex(index);
    return items_[static_cast<size_t>(index)];
}

void TStringList::Put(int index, std::string s) {
    CheckIndex(index);
    items_[static_cast<size_t>(index)] = std::move(s);
}

intptr_t TStringList::Objects(int index) const {
    CheckIndex(index);
    return objects_[static_cast<size_t>(index)];
}

void TStringList::PutObject(int index, intptr_t object) {
    CheckIndex(index);
    objects_[static_cast<size_t>(index)] = object;
}

int TStringList::Add(std::string s) {
    return AddObject(std::move(s), 0);
}

// On an unsorted list the index stays at Count(), so the item is appended and duplicates_ is not
// consulted. On a sorted list Find supplies the insertion point even when it returns false. With
// dupIgnore the result is the index of the item already there, whose object stays as it was; the
// new object is dropped.
int TStringList::AddObject(std::string s, intptr_t object) {
    int index = Count();
    if (sorted_) {
        if (Find(s, index)) {
            if (duplicates_ == dupIgnore) return index;
            if (duplicates_ == dupError) throw EStringListError("String list does not allow duplicates");
            // dupAccept: after the equal ones, so equal strings keep the order they came in
            while (index < Count() && CompareStrings(items_[static_cast<size_t>(index)], s) == 0)
                ++index;
        }
    }
    InsertItem(index, std::move(s), object);
    return index;
}

// Goes through AddObject, so a sorted target places each item by its own order and applies its own
// duplicate rule.
void TStringList::AddStrings(const TStringList& other) {
    for (int i = 0; i < other.Count(); ++i)
        AddObject(other.items_[static_cast<size_t>(i)], other.objects_[static_cast<size_t>(i)]);
}

void TStringList::Insert(int index, std::string s) {
    InsertObject(index, std::move(s), 0);
}

// A sorted list refuses a caller-chosen position, since Find relies on the order. An index equal
// to Count() is valid here, unlike in CheckIndex, and appends.
void TStringList::InsertObject(int index, std::string s, intptr_t object) {
    if (sorted_) throw EStringListError("Operation not allowed on sorted list");
    if (index < 0 || index > Count())
        throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
    InsertItem(index, std::move(s), object);
}

// Keeps items_ and objects_ parallel: entry i of one belongs to entry i of the other. It checks
// neither range nor order, so callers must pass an index from 0 to Count() that suits a sorted
// list.
void TStringList::InsertItem(int index, std::string s, intptr_t object) {
    items_.insert(items_.begin() + index, std::move(s));
    objects_.insert(objects_.begin() + index, object);
}

void TStringList::Delete(int index) {
    CheckIndex(index);
    items_.erase(items_.begin() + index);
    objects_.erase(objects_.begin() + index);
}

void TStringList::Clear() {
    items_.clear();
    objects_.clear();
}

// Both indexes are checked before the first swap, so a bad one throws with the list unchanged.
void TStringList::Exchange(int index1, int index2) {
    CheckIndex(index1);
    CheckIndex(index2);
    std::swap(items_[static_cast<size_t>(index1)], items_[static_cast<size_t>(index2)]);
    std::swap(objects_[static_cast<size_t>(index1)], objects_[static_cast<size_t>(index2)]);
}

// newIndex is the item's final position, counted after its removal: in a, b, c, d, Move(0, 2)
// erases a, then inserts it at 2, giving b, c, a, d. Since newIndex is below the old Count(), it
// is still a valid insertion point in the shortened list.
void TStringList::Move(int curIndex, int newIndex) {
    if (curIndex == newIndex) return;
    CheckIndex(curIndex);
    CheckIndex(newIndex);
    std::string s = std::move(items_[static_cast<size_t>(curIndex)]);
    const intptr_t o = objects_[static_cast<size_t>(curIndex)];
    items_.erase(items_.begin() + curIndex);
    objects_.erase(objects_.begin() + curIndex);
    InsertItem(newIndex, std::move(s), o);
}

int TStringList::CompareStrings(std::string_view a, std::string_view b) const {
    return caseSensitive_ ? CompareStr(a, b) : CompareText(a, b);
}

// A sorted list is searched by halving and gives the first of several equal items; otherwise the
// scan is linear.
int TStringList::IndexOf(std::string_view s) const {
    if (sorted_) {
        int index = 0;
        return Find(s, index) ? index : -1;
    }
    for (int i = 0; i < Count(); ++i)
        if (CompareStrings(items_[static_cast<size_t>(i)], s) == 0) return i;
    return -1;
}

int TStringList::IndexOfObject(intptr_t object) const {
    const auto it = std::find(objects_.begin(), objects_.end(), object);
    return it == objects_.end() ? -1 : static_cast<int>(it - objects_.begin());
}

bool TStringList::Find(std::string_view s, int& index) const {
    int lo = 0, hi = Count();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (CompareStrings(items_[static_cast<size_t>(mid)], s) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    index = lo;
    return lo < Count() && CompareStrings(items_[static_cast<size_t>(lo)], s) == 0;
}

// Sorting happens only on the change from false to true, and it removes no duplicates already
// present. Switching off leaves the items in their present order.
void TStringList::SetSorted(bool sorted) {
    if (sorted && !sorted_) {
        sorted_ = true;
        Sort();
    }
    sorted_ = sorted;
}

void TStringList::SetCaseSensitive(bool on) {
    if (on == caseSensitive_) return;
    caseSensitive_ = on;
    // The order made under the old comparison may not hold under the new one, and Find would then
    // miss items.
    if (sorted_) Sort();
}

// Sorts positions instead of strings, so less can keep reading the untouched list by original
// index. For c, a, b the order becomes 1, 2, 0, and strings and objects are then gathered in that
// order. The strings may be moved out only after the sort has finished. Equal items keep their
// relative order.
void TStringList::SortBy(const std::function<bool(int, int)>& less) {
    std::vector<int> order(items_.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), less);
    std::vector<std::string> items;
    std::vector<intptr_t> objects;
    items.reserve(order.size());
    objects.reserve(order.size());
    for (int i : order) {
        items.push_back(std::move(items_[static_cast<size_t>(i)]));
        objects.push_back(objects_[static_cast<size_t>(i)]);
    }
    items_ = std::move(items);
    objects_ = std::move(objects);
}

void TStringList::Sort() {
    SortBy([this](int a, int b) {
        return CompareStrings(items_[static_cast<size_t>(a)], items_[static_cast<size_t>(b)]) < 0;
    });
}

void TStringList::CustomSort(const TStringListSortCompare& compare) {
    // The comparison sees the list as it was before sorting; the order is applied at the end.
    SortBy([this, &compare](int a, int b) { return compare(*this, a, b) < 0; });
}

// Splits at the first separator: with "=" the line "a=b=c" has the name "a" and, in
// ValueFromIndex, the value "b=c". A line without a separator gives an empty name.
std::string TStringList::Names(int index) const {
    const std::string& s = (*this)[index];
    const size_t p = s.find(nameValueSeparator_);
    return p == std::string::npos ? std::string() : s.substr(0, p);
}

// Scans linearly even when the list is sorted, and follows the list's case setting. Lines without
// a separator never match, not even an empty name.
int TStringList::IndexOfName(std::string_view name) const {
    for (int i = 0; i < Count(); ++i) {
        const std::string& s = items_[static_cast<size_t>(i)];
        const size_t p = s.find(nameValueSeparator_);
        if (p != std::string::npos && CompareStrings(std::string_view(s).substr(0, p), name) == 0) return i;
    }
    return -1;
}

std::string TStringList::Values(std::string_view name) const {
    const int i = IndexOfName(name);
    return i < 0 ? std::string() : ValueFromIndex(i);
}

// An empty value removes the line, after which Values returns the same empty string as for a name
// that was never set. Replacing through Put keeps the line's position and object.
void TStringList::SetValue(std::string_view name, std::string_view value) {
    const int i = IndexOfName(name);
    if (value.empty()) {
        if (i >= 0) Delete(i);
        return;
    }
    std::string line = std::string(name) + nameValueSeparator_ + std::string(value);
    if (i < 0)
        Add(std::move(line));
    else
        Put(i, std::move(line));
}

std::string TStringList::ValueFromIndex(int index) const {
    const std::string& s = (*this)[index];
    const size_t p = s.find(nameValueSeparator_);
    return p == std::string::npos ? std::string() : s.substr(p + 1);
}

void TStringList::SetValueFromIndex(int index, std::string_view value) {
    if (value.empty()) {
        Delete(index);
        return;
    }
    Put(index, Names(index) + nameValueSeparator_ + std::string(value));
}

std::string TStringList::DelimitedTextWith(char delimiter, char quote, bool strict) const {
    // A lone empty item would otherwise give empty text, which reads back as no items at all. The
    // pair of quotes reads back as one empty item.
    if (Count() == 1 && items_[0].empty()) return std::string(2, quote);
    std::string result;
    for (int i = 0; i < Count(); ++i) {
        const std::string& s = items_[static_cast<size_t>(i)];
        // Quotes only items the parser would otherwise split or misread. Blanks matter only when
        // not strict, because there they separate items too.
        const bool needsQuotes = std::any_of(s.begin(), s.end(), [&](char c) {
            return c == '\0' || c == quote || c == delimiter || (!strict && IsBlank(c));
        });
        if (i > 0) result.push_back(delimiter);
        result += needsQuotes ? AnsiQuotedStr(s, quote) : s;
    }
    return result;
}

// Replaces the contents, adding through Add so that sorting and duplicate rules apply. When not
// strict, blanks separate items as well: "a b,c" gives a, b, c. Two delimiters in a row enclose an
// empty item, so "a,,b" gives three.
void TStringList::SetDelimitedTextWith(std::string_view text, char delimiter, char quote, bool strict) {
    Clear();
    size_t p = 0;
    // Reading past the end gives '\0', so looking one character ahead needs no separate bounds
    // test.
    const auto at = [&](size_t i) { return i < text.size() ? text[i] : '\0'; };
    const auto skipBlanks = [&] {
        if (!strict)
            while (IsBlank(at(p)))
                ++p;
    };
    skipBlanks();
    while (p < text.size()) {
        std::string s;
        if (text[p] == quote) {
            // Quoted item: doubled quotes stand for one; it ends at the lone closing quote.
            ++p;
            // A missing closing quote is no error: the item then runs to the end of the text.
            while (p < text.size()) {
                if (text[p] == quote) {
                    if (at(p + 1) == quote) {
                        s.push_back(quote);
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                s.push_back(text[p++]);
            }
        } else {
            const size_t start = p;
            while (p < text.size() && text[p] != delimiter && (strict || !IsBlank(text[p])))
                ++p;
            s.assign(text.substr(start, p - start));
        }
        Add(std::move(s));
        skipBlanks();
        if (at(p) == delimiter) {
            // A delimiter as the very last character stands before one more, empty item. The outer
            // loop would end without adding it, so "a," would give one item instead of two.
            if (p + 1 == text.size()) Add(std::string());
            ++p;
            skipBlanks();
        }
    }
}

std::string TStringList::DelimitedText() const {
    return DelimitedTextWith(delimiter_, quoteChar_, strictDelimiter_);
}

void TStringList::SetDelimitedText(std::string_view text) {
    SetDelimitedTextWith(text, delimiter_, quoteChar_, strictDelimiter_);
}

std::string TStringList::CommaText() const {
    return DelimitedTextWith(',', '"', false);
}

void TStringList::SetCommaText(std::string_view text) {
    SetDelimitedTextWith(text, ',', '"', false);
}

// The line break follows every item, the last included; an empty list gives empty text.
std::string TStringList::Text() const {
    std::string r;
    for (const std::string& s : items_) {
        r += s;
        r += lineBreak_;
    }
    return r;
}

void TStringList::SetText(std::string_view text) {
    Clear();
    if (!sorted_) {
        // The split lines become the list as they are: a long program is never held twice.
        items_ = SplitLines(text);
        // Lines from text carry no objects, but the parallel vector must still match in length.
        objects_.assign(items_.size(), 0);
        return;
    }
    for (std::string& line : SplitLines(text))
        Add(std::move(line));
}

// A failed read leaves the list empty rather than with its former contents. lastError_ is cleared
// only after success.
bool TStringList::LoadFromFile(const std::string& fileName) {
    std::string text;
    if (!ReadTextFile(fileName, text, &lastError_)) {
        Clear();
        return false;
    }
    SetText(text);
    lastError_.clear();
    return true;
}

bool TStringList::SaveToFile(const std::string& fileName) const {
    if (!WriteFileAtomic(fileName, Text(), &lastError_)) return false;
    lastError_.clear();
    return true;
}

} // namespace vcl
