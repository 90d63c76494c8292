/*
 * Writes, lists and extracts cabinet files through libgcab, and converts between Unix times and
 * DOS date and time fields. Writing collects all sources in one cabinet folder, stores it in a
 * temporary file beside the target and then renames it, so an existing cabinet is replaced only by
 * a finished one. Listing and extraction share Load and EntryOf. Extraction unpacks the accepted
 * entries into a temporary folder under plain numbers and then copies them to the targets the
 * caller chose.
 */
#include "platform/win/Cabinet.h"

#include "platform/win/ShellFolders.h"

#include <libgcab.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace fs = std::filesystem;

namespace win {

namespace {

// Owners of the GLib objects used here.
struct GObjectUnref {
    void operator()(gpointer p) const {
        if (p != nullptr) g_object_unref(p);
    }
};
// Holds one reference and drops it at the end of the scope. It fits GObjects only: GBytes,
// GDateTime and GError have their own release functions and are freed separately.
template <class T> using GPtr = std::unique_ptr<T, GObjectUnref>;

// Receives the error of a GLib call through &error and frees it. GLib wants the pointer to be null
// when a call starts, so a box may serve several calls only if each runs after the one before it
// succeeded.
struct GErrorBox {
    GError* error = nullptr;
    ~GErrorBox() {
        if (error != nullptr) g_error_free(error);
    }
    std::string Text() const { return error != nullptr ? error->message : "unknown failure"; }
};

// Reads two bytes, low byte first: 34 12 gives 0x1234. The casts to unsigned char keep bytes above
// 0x7F from becoming negative. The caller makes sure that at + 1 is inside the string.
uint16_t Le16(const std::string& b, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1])
                                                                         << 8);
}
uint32_t Le32(const std::string& b, size_t at) {
    return static_cast<uint32_t>(Le16(b, at)) | static_cast<uint32_t>(Le16(b, at + 2)) << 16;
}

// The sum of the data block sizes of a cabinet written here (no reserved areas, one cabinet).
int64_t StoredDataSize(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() < 36 || b.compare(0, 4, "MSCF") != 0) return 0;
    const uint16_t folders = Le16(b, 26);
    int64_t total = 0;
    for (uint16_t f = 0; f < folders; ++f) {
        // Folder entries of 8 bytes follow the 36-byte header, so the second is at 44. Each starts
        // with the offset of its first data block, followed by the block count.
        const size_t entry = 36 + 8u * f;
        if (entry + 8 > b.size()) return total;
        size_t at = Le32(b, entry);
        const uint16_t blocks = Le16(b, entry + 4);
        for (uint16_t k = 0; k < blocks && at + 8 <= b.size(); ++k) {
            // Only the stored data is counted, not the 8-byte block headers. Blocks of 100 and 50
            // bytes add 150 to the total while the position moves on by 108 and 58.
            const uint16_t size = Le16(b, at + 4);
            total += size;
            at += 8u + size;
        }
    }
    return total;
}

// An empty file gives an empty string; nullopt means that it could not be opened or read.
std::optional<std::string> ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return data;
}

// The caller owns the result and must unref it. It is null when the fields make no valid date.
GDateTime* DosFieldsAsDateTime(int64_t unixSeconds) {
    // The cabinet keeps local wall-clock fields; the library turns the fields of this value into them.
    const time_t t = static_cast<time_t>(unixSeconds);
    struct tm local {};
    localtime_r(&t, &local);
    return g_date_time_new_utc(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                               local.tm_min, local.tm_sec);
}

// An entry without a date, or with one before 1980, keeps the initial DosDate and DosTime, since
// the DOS year field counts from 1980.
TCabEntry EntryOf(GCabFile* file) {
    TCabEntry e;
    e.Name = gcab_file_get_name(file) != nullptr ? gcab_file_get_name(file) : "";
    e.Size = gcab_file_get_size(file);
    e.Attributes = gcab_file_get_attributes(file);
    if (GDateTime* dt = gcab_file_get_date_time(file)) {
        const int year = g_date_time_get_year(dt);
        if (year >= 1980) {
            // Seven bits of year, four of month, five of day: 2024-03-15 becomes 44 << 9 | 3 << 5
            // | 15 = 22639.
            e.DosDate = static_cast<uint16_t>((year - 1980) << 9 | g_date_time_get_month(dt) << 5 |
                                              g_date_time_get_day_of_month(dt));
            // Seconds are kept in steps of two, so 14:30:45 is stored with 22 and reads back as
            // 14:30:44.
            e.DosTime =
                static_cast<uint16_t>(g_date_time_get_hour(dt) << 11 | g_date_time_get_minute(dt) << 5 |
                                      g_date_time_get_second(dt) / 2);
        }
        g_date_time_unref(dt);
    }
    return e;
}

// A cabinet without files gives an empty list. The callers use nullopt for one that could not be
// loaded.
std::optional<std::vector<TCabEntry>> ListLoaded(GCabCabinet* cab) {
    std::vector<TCabEntry> entries;
    GPtrArray* folders = gcab_cabinet_get_folders(cab);
    for (guint i = 0; folders != nullptr && i < folders->len; ++i) {
        auto* folder = static_cast<GCabFolder*>(g_ptr_array_index(folders, i));
        GSList* files = gcab_folder_get_files(folder);
        for (GSList* f = files; f != nullptr; f = f->next)
            entries.push_back(EntryOf(static_cast<GCabFile*>(f->data)));
        // Frees the list cells only; the files still belong to the folder.
        g_slist_free(files);
    }
    return entries;
}

GPtr<GCabCabinet> Load(GInputStream* stream) {
    GPtr<GCabCabinet> cab(gcab_cabinet_new());
    GErrorBox err;
    if (!gcab_cabinet_load(cab.get(), stream, nullptr, &err.error)) return nullptr;
    return cab;
}

GPtr<GCabCabinet> LoadFile(const std::string& path) {
    GPtr<GFile> file(g_file_new_for_path(path.c_str()));
    GErrorBox err;
    GPtr<GFileInputStream> in(g_file_read(file.get(), nullptr, &err.error));
    if (!in) return nullptr;
    return Load(G_INPUT_STREAM(in.get()));
}

// mkstemp creates the file and writes the final name into pattern. Staying in the target's
// directory keeps the later rename within one file system. On failure the result is empty and
// errno tells the caller why.
std::string TempBeside(const std::string& target) {
    std::string pattern = target + ".XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) return {};
    close(fd);
    return pattern;
}

} // namespace

// Reads the sources, builds the cabinet in memory, then writes it out. Progress gets the running
// total of uncompressed bytes while the sources are gathered: for files of 100 and 50 bytes it is
// called with 100 and then 150. A source that fails ends the call before any output file is
// created.
TCabWriteResult WriteCabinet(const std::string& cabinetPath, const std::vector<TCabSource>& sources,
                             TCabCompression compression, const std::function<void(int64_t)>& progress) {
    TCabWriteResult result;
    if (compression == TCabCompression::LZX) {
        result.Error = cabBadCompression;
        return result;
    }
    GPtr<GCabCabinet> cab(gcab_cabinet_new());
    GPtr<GCabFolder> folder(gcab_folder_new(compression == TCabCompression::None ? GCAB_COMPRESSION_NONE
                                                                                 : GCAB_COMPRESSION_MSZIP));
    int64_t done = 0;
    for (const TCabSource& source : sources) {
        std::optional<std::string> data = ReadWhole(source.Path);
        struct stat st {};
        if (!data || stat(source.Path.c_str(), &st) != 0) {
            result.Error = cabOpenSource;
            result.Detail = source.Path + ": " + std::strerror(errno);
            return result;
        }
        // g_bytes_new copies the data, which has to outlast this pass of the loop because the
        // cabinet is written later. The cabinet file keeps its own reference, so this one can go.
        GBytes* bytes = g_bytes_new(data->data(), data->size());
        GPtr<GCabFile> file(gcab_file_new_with_bytes(source.StoredName.c_str(), bytes));
        g_bytes_unref(bytes);
        GDateTime* when = DosFieldsAsDateTime(st.st_mtime);
        if (when != nullptr) {
            gcab_file_set_date_time(file.get(), when);
            g_date_time_unref(when);
        }
        gcab_file_set_attributes(file.get(), GCAB_FILE_ATTRIBUTE_ARCH);
        GErrorBox err;
        if (!gcab_folder_add_file(folder.get(), file.get(), FALSE, nullptr, &err.error)) {
            result.Error = cabReadSource;
            result.Detail = err.Text();
            return result;
        }
        done += static_cast<int64_t>(data->size());
        if (progress) progress(done);
    }
    {
        GErrorBox err;
        if (!gcab_cabinet_add_folder(cab.get(), folder.get(), &err.error)) {
            result.Error = cabCompress;
            result.Detail = err.Text();
            return result;
        }
    }

    const std::string temp = TempBeside(cabinetPath);
    if (temp.empty()) {
        result.Error = cabCreateCabinet;
        result.Detail = cabinetPath + ": " + std::strerror(errno);
        return result;
    }
    bool written = false;
    {
        GPtr<GFile> out(g_file_new_for_path(temp.c_str()));
        GErrorBox err;
        GPtr<GFileOutputStream> stream(
            g_file_replace(out.get(), nullptr, FALSE, G_FILE_CREATE_NONE, nullptr, &err.error));
        if (stream) {
            // Closing counts as part of writing, because it can still fail after the last byte was
            // handed over. The && chain also keeps a second call from running with err already
            // filled.
            written = gcab_cabinet_write_simple(cab.get(), G_OUTPUT_STREAM(stream.get()), nullptr, nullptr,
                                                nullptr, &err.error) &&
                      g_output_stream_close(G_OUTPUT_STREAM(stream.get()), nullptr, &err.error);
        }
        if (!written) result.Detail = err.Text();
    }
    if (written) {
        result.CompressedSize = StoredDataSize(temp);
        std::error_code ec;
        fs::rename(temp, cabinetPath, ec);
        if (!ec) return result;
        result.Detail = cabinetPath + ": " + ec.message();
    }
    fs::remove(temp);
    // A finished file that could not be renamed is a failure to create the cabinet; anything
    // earlier in the output step is reported as cabCompress.
    result.Error = written ? cabCreateCabinet : cabCompress;
    return result;
}

// Goes by whether the library can load the file, so a missing or unreadable file also gives false.
bool IsCabinet(const std::string& cabinetPath) {
    return LoadFile(cabinetPath) != nullptr;
}

std::optional<std::vector<TCabEntry>> ListCabinet(const std::string& cabinetPath) {
    GPtr<GCabCabinet> cab = LoadFile(cabinetPath);
    if (!cab) return std::nullopt;
    return ListLoaded(cab.get());
}

// The stream reads the caller's memory without copying or freeing it, so data must stay valid
// during the call. The returned entries do not depend on it.
std::optional<std::vector<TCabEntry>> ListCabinetData(const uint8_t* data, size_t size) {
    GPtr<GInputStream> in(g_memory_input_stream_new_from_data(data, static_cast<gssize>(size), nullptr));
    GPtr<GCabCabinet> cab = Load(in.get());
    if (!cab) return std::nullopt;
    return ListLoaded(cab.get());
}

namespace {

// What the extraction callback needs: the caller's choice per entry, staged under numbered names in
// a private folder so that no stored name ever reaches the file system.
struct Staging {
    TCabExtract* extract;
    // The index in this list is also the name of the staged file.
    std::vector<std::pair<TCabEntry, std::string>> chosen; // entry, target
};

// Called by the library for the entries it is about to extract; FALSE skips one. The number is
// taken before the entry is added, so it equals its index. If the second of three entries is
// refused, the others are staged as "0" and "1". Without a Decide function nothing is extracted.
gboolean StageEntry(GCabFile* file, gpointer user) {
    auto* staging = static_cast<Staging*>(user);
    const TCabEntry entry = EntryOf(file);
    std::optional<std::string> target =
        staging->extract->Decide ? staging->extract->Decide(entry) : std::nullopt;
    if (!target) return FALSE;
    gcab_file_set_extract_name(file, std::to_string(staging->chosen.size()).c_str());
    staging->chosen.emplace_back(entry, *target);
    return TRUE;
}

// An entry without a date gets the current time. Access and modification time are set alike.
void SetModified(const std::string& path, const TCabEntry& entry) {
    std::optional<int64_t> when = FromDosDateTime(entry.DosDate, entry.DosTime);
    const time_t t = when ? static_cast<time_t>(*when) : std::time(nullptr);
    struct timespec times[2] = {{t, 0}, {t, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

} // namespace

// Decide is asked while unpacking, before any target is written. Copying stops at the first
// failure, and targets already copied stay in place. Done is called after each target has its
// content and time. Accepting no entry is not an error in itself.
bool ExtractCabinet(const std::string& cabinetPath, TCabExtract& extract) {
    extract.Error.clear();
    GPtr<GCabCabinet> cab = LoadFile(cabinetPath);
    if (!cab) {
        extract.Error = cabinetPath + ": not a readable cabinet";
        return false;
    }
    // mkdtemp replaces the X characters in place and creates the folder with access for the
    // current user only.
    std::string stage = TempDirectory() + "/cutvane-cab-XXXXXX";
    if (mkdtemp(stage.data()) == nullptr) stage.clear();
    if (stage.empty()) {
        extract.Error = std::string("temporary folder: ") + std::strerror(errno);
        return false;
    }
    Staging staging{&extract, {}};
    GErrorBox err;
    GPtr<GFile> stageFolder(g_file_new_for_path(stage.c_str()));
    bool ok =
        gcab_cabinet_extract_simple(cab.get(), stageFolder.get(), StageEntry, &staging, nullptr, &err.error);
    if (!ok) extract.Error = cabinetPath + ": " + err.Text();
    // After a failed unpacking, ok keeps the loop from running, so no target is touched.
    for (size_t i = 0; ok && i < staging.chosen.size(); ++i) {
        const auto& [entry, target] = staging.chosen[i];
        const std::string staged = stage + "/" + std::to_string(i);
        std::error_code ec;
        // A copy, unlike a rename, also works when the target is on another file system.
        fs::copy_file(staged, target, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            extract.Error = target + ": " + ec.message();
            ok = false;
            break;
        }
        SetModified(target, entry);
        if (extract.Done) extract.Done(entry, target);
    }
    std::error_code ec;
    // Runs after success and failure alike. With ec it does not throw, and a failed clean-up
    // leaves the result unchanged.
    fs::remove_all(stage, ec);
    return ok;
}

// Years before 1980 cannot be stored and are raised to 1980, with the other fields kept:
// 1975-06-01 becomes 1980-06-01.
void ToDosDateTime(int64_t unixSeconds, uint16_t& dosDate, uint16_t& dosTime) {
    const time_t t = static_cast<time_t>(unixSeconds);
    struct tm local {};
    localtime_r(&t, &local);
    const int year = local.tm_year + 1900 < 1980 ? 1980 : local.tm_year + 1900;
    dosDate = static_cast<uint16_t>((year - 1980) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
    dosTime = static_cast<uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
}

std::optional<int64_t> FromDosDateTime(uint16_t dosDate, uint16_t dosTime) {
    if (dosDate == 0 && dosTime == 0) return std::nullopt;
    struct tm local {};
    // tm_year counts from 1900 and the DOS year from 1980: a stored 44 gives 124, which is 2024.
    local.tm_year = (dosDate >> 9) + 80;
    local.tm_mon = ((dosDate >> 5) & 0x0F) - 1;
    local.tm_mday = dosDate & 0x1F;
    local.tm_hour = dosTime >> 11;
    local.tm_min = (dosTime >> 5) & 0x3F;
    local.tm_sec = (dosTime & 0x1F) * 2;
    // Lets mktime work out whether summer time applied on that date; a fixed 0 would put summer
    // times off by the summer-time shift.
    local.tm_isdst = -1;
    return static_cast<int64_t>(mktime(&local));
}

} // namespace win
