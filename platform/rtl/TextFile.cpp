// Text decoding, line splitting and atomic file writes.
#include "platform/rtl/TextFile.h"

#include <algorithm>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vcl {

namespace {

// Windows-1252 characters of the bytes 0x80..0x9F; 0 marks the five unassigned bytes.
constexpr char32_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Writes cp in the shortest form, one to four bytes: 0x20AC becomes E2 82 AC. Surrogates and
// values above 0x10FFFF are not refused here, so callers must replace them with 0xFFFD beforehand.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Decodes one UTF-8 sequence at s[i]; returns its length, 0 when malformed.
size_t DecodeUtf8(std::string_view s, size_t i, char32_t& cp) {
    // The caller guarantees i < s.size(). cp is meaningful only when the result is not 0, as a
    // failure may leave it unset or half built.
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    size_t len;
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        // min is the smallest code point that needs this length; it serves the overlong test at
        // the end.
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is malformed, and the loop below may then read its
    // bytes without further tests.
    if (i + len > s.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Refuses overlong forms, values beyond Unicode and encoded surrogates. C0 80, for example,
    // decodes to 0, which is below min 0x80.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

// Reads two bytes, so the caller must make sure that i + 1 is inside s.
char32_t Utf16Unit(std::string_view s, size_t i, bool bigEndian) {
    const auto a = static_cast<unsigned char>(s[i]), b = static_cast<unsigned char>(s[i + 1]);
    return bigEndian ? (char32_t(a) << 8 | b) : (char32_t(b) << 8 | a);
}

// Never fails: an unpaired surrogate becomes 0xFFFD and an odd last byte is ignored. Callers that
// must not lose such bytes ask IsValidUtf16 first.
std::string DecodeUtf16(std::string_view s, bool bigEndian) {
    std::string out;
    const auto unit = [&](size_t i) { return Utf16Unit(s, i, bigEndian); };
    for (size_t i = 0; i + 1 < s.size(); i += 2) {
        char32_t cp = unit(i);
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < s.size()) {
            const char32_t lo = unit(i + 2);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                // Each half carries ten bits. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                i += 2;
            } else {
                // Only the high surrogate is replaced. i is not moved past the next unit, which is
                // decoded on its own in the next round.
                cp = 0xFFFD;
            }
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            // Reached by a low surrogate without a high one before it, and by a high one in the
            // last unit.
            cp = 0xFFFD;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

// True when the bytes after a UTF-16 byte-order mark are UTF-16: whole code units, every surrogate
// in a pair. Anything else only starts with those two bytes, and is read as 8-bit text rather than
// lose its last byte or its broken units.
bool IsValidUtf16(std::string_view s, bool bigEndian) {
    if (s.size() % 2 != 0) return false;
    const auto unit = [&](size_t i) { return Utf16Unit(s, i, bigEndian); };
    for (size_t i = 0; i < s.size(); i += 2) {
        const char32_t u = unit(i);
        // A valid pair is stepped over as a whole below, so a low surrogate met here has no
        // partner.
        if (u >= 0xDC00 && u <= 0xDFFF) return false;
        if (u < 0xD800 || u > 0xDBFF) continue;
        if (i + 3 >= s.size()) return false;
        const char32_t lo = unit(i + 2);
        if (lo < 0xDC00 || lo > 0xDFFF) return false;
        i += 2;
    }
    return true;
}

// Asks the kernel for every page of a large new buffer in one call rather than one fault a page
// (a program of many megabytes opens noticeably faster); nothing happens where it cannot.
void PopulateForWriting(void* data, size_t size) {
#ifdef MADV_POPULATE_WRITE
    constexpr size_t kWorthIt = 1u << 20;
    if (size < kWorthIt) return;
    const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    // madvise needs a page-aligned start. Rounding the start up and the end down keeps to whole
    // pages inside the buffer, so neighbouring memory is not touched. The masks rely on the page
    // size being a power of two.
    const uintptr_t from = (reinterpret_cast<uintptr_t>(data) + page - 1) & ~(page - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(data) + size) & ~(page - 1);
    // The result is ignored because this only saves time; pages that were not populated are still
    // faulted in on first use.
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#else
    (void)data, (void)size;
#endif
}

// Reads errno, so it must be called before close or unlink, which may overwrite the cause.
std::string ErrnoText(const std::string& what, const std::string& fileName) {
    return what + " '" + fileName + "': " + std::strerror(errno);
}

} // namespace

bool IsValidUtf8(std::string_view bytes) {
    char32_t cp;
    for (size_t i = 0; i < bytes.size();) {
        // Runs of plain ASCII, the whole of most files, 64 and then eight bytes at a time.
        while (i + 64 <= bytes.size()) {
            uint64_t words[8];
            // memcpy reads the words whatever the alignment of the text, which a pointer cast
            // would not allow.
            std::memcpy(words, bytes.data() + i, sizeof words);
            uint64_t any = 0;
            for (uint64_t w : words)
                any |= w;
            // The mask picks the top bit of each byte, which is set only outside ASCII. i stays at
            // the start of the block, so the eight-byte loop and then DecodeUtf8 close in on the
            // byte in question.
            if (any & 0x8080808080808080ull) break;
            i += 64;
        }
        while (i + 8 <= bytes.size()) {
            uint64_t word;
            std::memcpy(&word, bytes.data() + i, sizeof word);
            if (word & 0x8080808080808080ull) break;
            i += 8;
        }
        if (i >= bytes.size()) break;
        // Takes one character, ASCII or not, and then the fast loops get another try. It also
        // handles the last bytes, too few for a whole word.
        const size_t n = DecodeUtf8(bytes, i, cp);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string Cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    // An eighth extra leaves room for some characters that grow to two or three bytes; with more
    // of them the string simply grows.
    out.reserve(bytes.size() + bytes.size() / 8);
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80)
            out.push_back(c);
        else if (b < 0xA0)
            AppendUtf8(out, kCp1252High[b - 0x80] ? kCp1252High[b - 0x80] : 0xFFFD);
        else
            AppendUtf8(out, b);
    }
    return out;
}

std::string Utf8ToCp1252(std::string_view utf8) {
    std::string out;
    char32_t cp;
    for (size_t i = 0; i < utf8.size();) {
        const size_t n = DecodeUtf8(utf8, i, cp);
        // A malformed sequence costs one '?' for its first byte, and decoding resumes at the very
        // next byte.
        if (n == 0) {
            out.push_back('?');
            ++i;
            continue;
        }
        i += n;
        // In these two ranges the byte and the code point have the same value.
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out.push_back(static_cast<char>(cp));
            continue;
        }
        // Characters without a Windows-1252 byte stay '?'. The zero entries of the table cannot
        // match, since cp 0 was handled above. U+20AC is found at k = 0 and gives byte 0x80.
        char mapped = '?';
        for (int k = 0; k < 32; ++k)
            if (kCp1252High[k] == cp) mapped = static_cast<char>(0x80 + k);
        out.push_back(mapped);
    }
    return out;
}

// A byte-order mark is believed only if the rest bears it out. After a UTF-8 mark the text is
// still validated. A UTF-16 mark before invalid UTF-16 stays in the text, and as FE and FF never
// occur in UTF-8, such bytes end up read as Windows-1252.
std::string DecodeText(std::string_view bytes) {
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    else if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFF\xFE" && IsValidUtf16(bytes.substr(2), false))
        return DecodeUtf16(bytes.substr(2), false);
    else if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFE\xFF" && IsValidUtf16(bytes.substr(2), true))
        return DecodeUtf16(bytes.substr(2), true);
    if (IsValidUtf8(bytes)) return std::string(bytes);
    return Cp1252ToUtf8(bytes);
}

// Treats its input as bare code units: a byte-order mark is not dropped but converted like any
// other character.
std::string Utf16LeToUtf8(std::string_view bytes) {
    return DecodeUtf16(bytes, false);
}

std::string Utf8ToUtf16Le(std::string_view utf8) {
    std::string out;
    const auto unit = [&out](char32_t u) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    };
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp;
        size_t len = DecodeUtf8(utf8, i, cp);
        // A malformed byte becomes one 0xFFFD, and len must be set to 1 or the loop would not
        // advance.
        if (len == 0) cp = 0xFFFD, len = 1;
        if (cp >= 0x10000) {
            // The reverse of DecodeUtf16: 0x1F600 less 0x10000 is 0xF600, whose upper ten bits
            // 0x3D give D83D and lower ten 0x200 give DE00.
            unit(0xD800 + ((cp - 0x10000) >> 10));
            unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            unit(cp);
        }
        i += len;
    }
    return out;
}

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    // Sized once, so that a long text is not copied while the list grows.
    lines.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.emplace_back(text.substr(start, i - start));
        // Skips the LF of a CR LF, which would otherwise count as a second break and add an empty
        // line.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    // Only text after the last break makes another line: "a\n\nb\n" gives "a", "" and "b", and an
    // empty text gives no lines.
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

// The first break decides for the whole text; without one, Break keeps its default. Joining the
// result of SplitLines with these ends restores a text whose breaks are all alike, while mixed
// breaks all become the first kind.
TLineEnds LineEndsOf(std::string_view text) {
    TLineEnds ends;
    const size_t first = text.find_first_of("\r\n");
    if (first != std::string_view::npos)
        ends.Break = text[first] == '\n' ? "\n" : text.substr(first, 2) == "\r\n" ? "\r\n" : "\r";
    ends.FinalBreak = !text.empty() && (text.back() == '\n' || text.back() == '\r');
    return ends;
}

std::string JoinLines(const std::vector<std::string>& lines, const TLineEnds& ends) {
    return JoinLines(
        lines.size(), [&lines](size_t i) { return std::string_view(lines[i]); }, ends);
}

std::string JoinLines(size_t count, const std::function<std::string_view(size_t)>& line,
                      const TLineEnds& ends) {
    // line is called twice for each index, first to measure and then to copy, so it must return
    // the same text both times.
    size_t size = 0;
    for (size_t i = 0; i < count; ++i)
        size += line(i).size() + ends.Break.size();
    std::string text;
    text.reserve(size);
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) text += ends.Break;
        text += line(i);
    }
    // Without lines no final break is written, so an empty list gives an empty text.
    if (ends.FinalBreak && count > 0) text += ends.Break;
    return text;
}

bool ReadFileBytes(const std::string& fileName, std::string& bytes, std::string* error) {
    bytes.clear();
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = ErrnoText("cannot open", fileName);
        return false;
    }
    struct stat st {};
    // Opening a folder read-only succeeds, so it has to be recognised here to get a clear message.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        if (error) *error = "cannot read '" + fileName + "': it is a folder";
        return false;
    }
    // Read straight into the text, sized for the file as it stands (a file that grows meanwhile
    // is read to its end all the same), so a large file is never held twice.
    constexpr size_t kChunk = 65536;
    // st was zeroed, so a failed fstat counts as size 0. So do pipes and devices, which are then
    // read chunk by chunk.
    const size_t expected = S_ISREG(st.st_mode) && st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
    // The spare byte lets the read that finds the end of the file run without enlarging the
    // buffer: a file of 100 bytes fills 100 of 101, and the next read returns 0.
    bytes.reserve(expected + 1);
    // Must come between reserve and resize: the memory has to exist, and resize writes zeros to
    // all of it, which would fault in the pages one by one.
    PopulateForWriting(bytes.data(), expected + 1);
    bytes.resize(expected + 1);
    size_t have = 0;
    for (;;) {
        // A read into a full buffer would ask for 0 bytes and return 0, which looks like the end
        // of the file.
        if (have == bytes.size()) bytes.resize(have + kChunk);
        const ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
        if (n == 0) break;
        if (n < 0) {
            // A signal interrupted the call before any data arrived, so it is simply repeated.
            if (errno == EINTR) continue;
            if (error) *error = ErrnoText("cannot read", fileName);
            ::close(fd);
            bytes.clear();
            return false;
        }
        have += static_cast<size_t>(n);
    }
    ::close(fd);
    // Cuts off the zero bytes that were never filled, including the spare one.
    bytes.resize(have);
    return true;
}

bool ReadTextFile(const std::string& fileName, std::string& text, std::string* error) {
    std::string bytes;
    // The error text was already set by ReadFileBytes; text is emptied so that the caller does not
    // go on with old content.
    if (!ReadFileBytes(fileName, bytes, error)) {
        text.clear();
        return false;
    }
    // UTF-8, the usual case, is handed over as read (its BOM dropped in place): a large program is
    // never held twice.
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        bytes.erase(0, 3);
    else if (bytes.size() >= 2 &&
             (bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0)) {
        // DecodeText settles whether this is real UTF-16 or 8-bit text that happens to start with
        // those bytes.
        text = DecodeText(bytes);
        return true;
    }
    if (IsValidUtf8(bytes))
        text = std::move(bytes);
    else
        text = Cp1252ToUtf8(bytes);
    return true;
}

bool WriteFileAtomic(const std::string& fileName, std::string_view bytes, std::string* error) {
    // The temporary name is unique per call so two writers never share a half-written file.
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    // The name extends fileName, so the temporary file lies in the same folder and the rename at
    // the end stays within one file system.
    const std::string temp =
        fileName + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(rng() % 1000000);
    // Keep the permissions of the file being replaced.
    mode_t mode = 0644;
    struct stat st {};
    // When stat fails, as for a file that does not exist yet, the default mode stands.
    if (::stat(fileName.c_str(), &st) == 0) mode = st.st_mode & 07777;
    // O_EXCL makes the call fail if the name is already taken instead of writing into that file.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
        if (error) *error = ErrnoText("cannot create", temp);
        return false;
    }
    // For failures while fd is still open. The message is built first because close and unlink may
    // change errno.
    const auto fail = [&](const char* what, const std::string& name) {
        if (error) *error = ErrnoText(what, name);
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    };
    size_t done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than asked, so the loop carries on from done until everything
        // is out.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("cannot write", temp);
        }
        done += static_cast<size_t>(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    if (::fsync(fd) != 0) return fail("cannot flush", temp);
    // Does not go through fail, which would close the descriptor a second time; by then another
    // thread might have been given the same number.
    if (::close(fd) != 0) {
        if (error) *error = ErrnoText("cannot close", temp);
        ::unlink(temp.c_str());
        return false;
    }
    // rename swaps the name in one step: other programs see either the old file or the complete
    // new one. If it fails, the old file is untouched and only the temporary one is removed.
    if (::rename(temp.c_str(), fileName.c_str()) != 0) {
        if (error) *error = ErrnoText("cannot replace", fileName);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

} // namespace vcl
