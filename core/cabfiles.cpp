/*
 * Builds a cabinet from a list of entries, and lists or unpacks an existing one. The entry list
 * has two roles: it names the source files for compressing, and after GetContents it holds the
 * stored names. Extracting a selection therefore needs GetContents first, then the Selected marks,
 * then ExtractSelected. Listing and every form of extraction run through Decompress, which records
 * the mode that Wanted later reads for each entry. Compress reports failure by throwing, the
 * reading calls by returning false.
 */
#include "core/cabfiles.h"

#include "platform/app/Dialogs.h"
#include "platform/rtl/Strings.h"
#include "platform/win/Cabinet.h"
#include "platform/win/WinPaths.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kVersion = 0x01050501;

// Days since 1899-12-30 of a local date and time.
double DateTimeOf(int year, unsigned month, unsigned day, int hour, int minute, int second) {
    using namespace std::chrono;
    const sys_days date =
        year_month_day{std::chrono::year(year), std::chrono::month(month), std::chrono::day(day)};
    const sys_days epoch = year_month_day{std::chrono::year(1899), December, std::chrono::day(30)};
    // Whole days plus the elapsed part of the day: 1900-01-01 18:00 gives 2.75.
    return static_cast<double>((date - epoch).count()) + (hour * 3600 + minute * 60 + second) / 86400.0;
}

double NowDateTime() {
    const time_t t = std::time(nullptr);
    struct tm local {};
    localtime_r(&t, &local);
    return DateTimeOf(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                      static_cast<unsigned>(local.tm_mday), local.tm_hour, local.tm_min, local.tm_sec);
}

// The file name part of a source path, Windows or real.
std::string FileNameOf(const std::string& path) {
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The folders and the name of a stored entry, or nothing when the name would leave the target folder
// (a ".." step, a drive) or is empty. A leading separator is dropped, as the cabinet's own rule does.
std::optional<std::vector<std::string>> SafeParts(const std::string& stored) {
    std::vector<std::string> parts;
    std::string part;
    for (size_t i = 0; i <= stored.size(); ++i) {
        // The loop runs one step past the end and supplies a separator there, so the last part
        // passes through the same checks as the others.
        const char c = i < stored.size() ? stored[i] : '\\';
        if (c != '\\' && c != '/') {
            part += c;
            continue;
        }
        if (part == "..") return std::nullopt;
        if (part.size() >= 2 && part[1] == ':') return std::nullopt;
        // Empty parts come from leading or doubled separators. "\DATA\.\A.INI" yields "DATA" and
        // "A.INI".
        if (!part.empty() && part != ".") parts.push_back(part);
        part.clear();
    }
    // An empty name yields no parts, so testing that first keeps back() from being called on an
    // empty string. A trailing separator means a folder, which has no file name to write.
    if (parts.empty() || stored.back() == '\\' || stored.back() == '/') return std::nullopt;
    return parts;
}

std::string WithSlash(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

} // namespace

std::string CABErrorText(int32_t code) {
    static const char* const kTexts[] = {"No error",
                                         "Failure opening file to be stored in cabinet",
                                         "Failure reading file to be stored in cabinet",
                                         "Insufficient memory in FCI",
                                         "Could not create a temporary file",
                                         "Unknown compression type",
                                         "Could not create cabinet file",
                                         "Client requested abort",
                                         "Failure compressing data"};
    // The bound 8 is the last index of the table and has to change with it.
    return code >= 0 && code <= 8 ? kTexts[code] : "Unknown error";
}

// ---- Contents --------------------------------------------------------------------------------------

TCABFileEntry& TCABFileContents::Add() {
    // The reference points into a vector, so it may dangle after the next Add; fill the entry
    // before adding another.
    return FItems.emplace_back();
}

TCABFileEntry& TCABFileContents::Insert(int32_t) {
    return Add();
}

void TCABFileContents::AddFolder(const std::string& FileMask) {
    AddRelFolder(FileMask, "");
}

void TCABFileContents::AddRelFolder(const std::string& FileMask, const std::string& RelFolder) {
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the folder part is
    // empty.
    const std::string folder =
        WithSlash(win::ResolvePath(FileMask.substr(0, FileMask.find_last_of("\\/") + 1)));
    for (const win::TFoundFile& found : win::FindFiles(FileMask)) {
        if (found.Attr == win::faDirectory) continue;
        TCABFileEntry& e = Add();
        e.Name = folder + found.Name;
        e.RelPath = RelFolder;
    }
}

void TCABFileContents::AddFiles(const std::string& FileMask, const std::string& RelFolder, bool Recurse) {
    const size_t cut = FileMask.find_last_of("\\/");
    const std::string maskName = cut == std::string::npos ? FileMask : FileMask.substr(cut + 1);
    const std::string folder =
        WithSlash(win::ResolvePath(cut == std::string::npos ? "" : FileMask.substr(0, cut + 1)));
    for (const win::TFoundFile& found : win::FindFiles(FileMask)) {
        // Following these two would make the recursion list the same folder, or its parent, again
        // and again.
        if (found.Name == "." || found.Name == "..") continue;
        if (found.Attr != win::faDirectory) {
            TCABFileEntry& e = Add();
            e.Name = folder + found.Name;
            e.RelPath = RelFolder;
        } else if (Recurse) {
            // The path inside the cabinet grows with each level: "DATA" and a found folder "SUB"
            // give "DATA\SUB", while an empty RelFolder gives just "SUB". The name mask is carried
            // down unchanged.
            const std::string rel =
                (RelFolder.empty() || RelFolder.back() == '\\' ? RelFolder : RelFolder + "\\") + found.Name;
            AddFiles(folder + found.Name + "/" + maskName, rel, true);
        }
    }
}

bool TCABFileContents::IsInList(const std::string& Name) const {
    for (const TCABFileEntry& e : FItems)
        if (vcl::SameText(e.Name, Name)) return true;
    return false;
}

// The first entry with this name decides, compared without regard to case; a later duplicate is
// not consulted.
bool TCABFileContents::IsSelected(const std::string& Name) const {
    for (const TCABFileEntry& e : FItems)
        if (vcl::SameText(e.Name, Name)) return e.Selected;
    return false;
}

void TCABFileContents::SelectAll() {
    for (TCABFileEntry& e : FItems)
        e.Selected = true;
}

void TCABFileContents::SelectNone() {
    for (TCABFileEntry& e : FItems)
        e.Selected = false;
}

// ---- The cabinet -----------------------------------------------------------------------------------

TCABFile::TCABFile() : FCABFileContents(this) {}

bool TCABFile::Compress() {
    // Refused before the totals are reset, so the figures of an earlier run survive.
    if (CompressionType == typLZX) throw ECABFileError(CABErrorText(win::cabBadCompression));
    FTotSizeFiles = FTotSizeCompress = FTotSizeProgress = 0;
    std::vector<win::TCabSource> sources;
    for (int32_t i = 0; i < FCABFileContents.Count(); ++i) {
        const TCABFileEntry& e = FCABFileContents.Items(i);
        win::TCabSource source;
        source.Path = fs::absolute(win::ResolvePath(e.Name)).string();
        std::error_code ec;
        const auto size = fs::file_size(source.Path, ec);
        // One unreadable source stops the whole run. The cabinet is written only after this loop,
        // so nothing has been written yet.
        if (ec) throw ECABFileError("Cannot open file \"" + e.Name + "\". " + ec.message());
        FTotSizeFiles += static_cast<int64_t>(static_cast<uint32_t>(size));
        const std::string name = FileNameOf(e.Name);
        // RelPath "DATA" or "DATA\" with the file "A.INI" both give "DATA\A.INI".
        source.StoredName =
            e.RelPath.empty() ? name : (e.RelPath.back() == '\\' ? e.RelPath : e.RelPath + "\\") + name;
        sources.push_back(std::move(source));
    }
    const win::TCabWriteResult result = win::WriteCabinet(
        win::ResolvePath(CABFile), sources,
        CompressionType == typNone ? win::TCabCompression::None : win::TCabCompression::MSZIP,
        [this](int64_t done) {
            // Called while the cabinet is being written; FTotSizeFiles is already complete, so the
            // event gets a fixed total.
            FTotSizeProgress = done;
            if (OnCompressProgress) OnCompressProgress(this, FTotSizeFiles, done);
        });
    if (result.Error != win::cabOk) throw ECABFileError(CABErrorText(result.Error));
    FTotSizeCompress = result.CompressedSize;
    return true;
}

bool TCABFile::GetContents() {
    // Cleared before reading, so a failed listing leaves an empty list, and earlier Selected marks
    // are lost.
    FCABFileContents.Clear();
    return Decompress(pmContents);
}

bool TCABFile::ExtractAll() {
    return Decompress(pmExtractAll);
}

bool TCABFile::ExtractFile(const std::string& FileName) {
    // Has to be set before Decompress, since Wanted compares each stored name with it. The full
    // stored name is needed, such as "DATA\A.INI".
    FExtractFile = FileName;
    return Decompress(pmExtractFile);
}

bool TCABFile::ExtractSelected() {
    return Decompress(pmExtractSelected);
}

bool TCABFile::ConvertToSFX() {
    return false;
}

bool TCABFile::MakeSFX() {
    return false;
}

double TCABFile::CompressionRatio() const {
    if (FTotSizeFiles == 0) return 0;
    // 1000 bytes packed into 250 give 75; a cabinet larger than its sources gives a negative
    // figure.
    return 100.0 - static_cast<double>(FTotSizeCompress) / static_cast<double>(FTotSizeFiles) * 100.0;
}

std::string TCABFile::Version() const {
    return std::to_string(kVersion >> 24) + "." + std::to_string((kVersion >> 16) & 0xFF) + "." +
           std::to_string((kVersion >> 8) & 0xFF) + "." + std::to_string(kVersion & 0xFF);
}

bool TCABFile::Wanted(const std::string& StoredName) const {
    switch (FProcessMode) {
    case pmExtractAll:
        return true;
    case pmExtractFile:
        return vcl::SameText(StoredName, FExtractFile);
    case pmExtractSelected:
        return FCABFileContents.IsSelected(StoredName);
    default:
        return false;
    }
}

bool TCABFile::Decompress(TProcessMode Mode) {
    FProcessMode = Mode;
    const std::string cabinet = win::ResolvePath(CABFile);
    if (Mode == pmContents) {
        std::optional<std::vector<win::TCabEntry>> entries = win::ListCabinet(cabinet);
        if (!entries) return false;
        for (const win::TCabEntry& found : *entries) {
            TCABFileEntry& e = FCABFileContents.Add();
            e.Name = found.Name;
            e.Size = found.Size;
            // Both words zero is taken as no stored date, as day and month 0 do not exist.
            if (found.DosDate == 0 && found.DosTime == 0) {
                e.Date = NowDateTime();
                e.DateCorrect = false;
            } else {
                // The DOS date packs years since 1980 in the top 7 bits, then 4 bits of month and
                // 5 of day; seconds are stored halved. 0x5A21 is 45, 1, 1, so 2025-01-01, and time
                // 0x6000 is 12:00:00.
                e.Date =
                    DateTimeOf(1980 + (found.DosDate >> 9), (found.DosDate >> 5) & 0x0F, found.DosDate & 0x1F,
                               found.DosTime >> 11, (found.DosTime >> 5) & 0x3F, (found.DosTime & 0x1F) * 2);
            }
        }
        return true;
    }
    if (!win::IsCabinet(cabinet)) return false;

    const std::string target = WithSlash(win::ResolvePath(TargetPath));
    bool refused = false;
    win::TCabExtract extract;
    // Asked for each entry: a path means write it there, nothing means skip it. A refused name
    // does not stop the remaining entries; it only turns the final result false.
    extract.Decide = [&](const win::TCabEntry& entry) -> std::optional<std::string> {
        if (!Wanted(entry.Name)) return std::nullopt;
        const std::optional<std::vector<std::string>> parts = SafeParts(entry.Name);
        if (!parts) {
            refused = true; // it would land outside the target folder
            return std::nullopt;
        }
        std::string folder = target;
        for (size_t i = 0; i + 1 < parts->size(); ++i)
            folder += (*parts)[i] + "/";
        std::error_code ec;
        // The folder path begins with the target, so this creates a missing target too. The error
        // code is not examined here.
        fs::create_directories(folder, ec);
        // Without ExtractRelative the stored folders are dropped, so "DATA\A.INI" and "SUB\A.INI"
        // lead to the same file and the second meets the overwrite question.
        const std::string file = (ExtractRelative ? folder : target) + parts->back();
        if (fs::exists(file, ec)) {
            // With no handler assigned, an existing file is overwritten. A declined overwrite
            // skips the entry without counting as a failure.
            bool allow = true;
            if (OnOverWriteFile) OnOverWriteFile(this, file, allow);
            if (!allow) return std::nullopt;
        }
        return file;
    };
    extract.Done = [&](const win::TCabEntry& entry, const std::string&) {
        FCurFileNameDecompress = FileNameOf(entry.Name);
        FTotFileSizeDecompress = entry.Size;
        // Size and amount written are equal because the event reports a finished file, not partial
        // progress.
        FCurFileSizeDecompress = entry.Size;
        if (OnDecompressProgress)
            OnDecompressProgress(this, FCurFileNameDecompress, FTotFileSizeDecompress,
                                 FCurFileSizeDecompress);
    };
    const bool ok = win::ExtractCabinet(cabinet, extract);
    // A file that could not be written: the system's text, as every failing file call says it.
    if (!ok) vcl::MessageDlgCaption("Error", extract.Error, vcl::mtWarning, {vcl::mbOK});
    // False can therefore also mean that some entries were extracted and others refused, in which
    // case no dialog appeared.
    return ok && !refused;
}
