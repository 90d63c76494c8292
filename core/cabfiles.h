// TCABFile: builds, lists and extracts cabinet archives (machine disks, ".MACH") from a list of
// entries, with progress and overwrite events.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class TCABFile;

enum TProcessMode { pmContents, pmExtractAll, pmExtractFile, pmExtractSelected };
enum TCompressionType { typNone, typMSZIP, typLZX };
enum TLZXMemory { lzxLowest, lzxLower, lzxLow, lzxMedium, lzxHigh, lzxHigher, lzxHighest };

// A compression failure; the message is the text of the cabinet writer's error code.
class ECABFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The message of a cabinet writer's error code (0 "No error" .. 8, "Unknown error" otherwise).
std::string CABErrorText(int32_t code);

struct TCABFileEntry {
    std::string Name; // compressing: the source path; listing: the name as stored ("DATA\A.INI")
    int64_t Size = 0;
    double Date = 0; // days since 1899-12-30, local time
    bool Selected = false;
    std::string RelPath;     // compressing: the folder inside the cabinet
    bool DateCorrect = true; // false when the cabinet held no date and the current time stands in
};

class TCABFileContents {
public:
    explicit TCABFileContents(TCABFile* owner) : FOwner(owner) {}
    TCABFile* GetOwner() const { return FOwner; }

    TCABFileEntry& Add();
    // Appends too: the index is not used.
    TCABFileEntry& Insert(int32_t Index);
    TCABFileEntry& Items(int32_t Index) { return FItems.at(static_cast<size_t>(Index)); }
    int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
    void Clear() { FItems.clear(); }

    // Masks are Windows or real paths ("C:\MACH\*.INI", "/x/*.ini"); Name becomes the mask's folder
    // + the file name.
    void AddFolder(const std::string& FileMask);
    void AddRelFolder(const std::string& FileMask, const std::string& RelFolder);
    void AddFiles(const std::string& FileMask, const std::string& RelFolder, bool Recurse);
    bool IsInList(const std::string& Name) const;
    bool IsSelected(const std::string& Name) const;
    void SelectAll();
    void SelectNone();

private:
    TCABFile* FOwner;
    std::vector<TCABFileEntry> FItems;
};

class TCABFile {
public:
    TCABFile();

    TCABFileContents& CABFileContents() { return FCABFileContents; }
    std::string CABFile;
    std::string TargetPath;
    TCompressionType CompressionType = typMSZIP;
    TLZXMemory LZXMemory = lzxLowest;
    bool ExtractRelative = true;
    int64_t OriginalSize() const { return FTotSizeFiles; }
    int64_t CompressedSize() const { return FTotSizeCompress; }

    std::function<void(void* Sender, int64_t Total, int64_t Done)> OnCompressProgress;
    std::function<void(void* Sender, const std::string& FileName, int64_t FileSize, int64_t Written)>
        OnDecompressProgress;
    std::function<void(void* Sender, const std::string& FilePath, bool& Allow)> OnOverWriteFile;

    // Builds CABFile from the contents. Stored names use "\". A failure raises ECABFileError (LZX:
    // "Unknown compression type"); an existing cabinet stays as it was until the new one is complete.
    bool Compress();
    // Clears the contents and lists the cabinet (name, size, date); false for a missing or non-cabinet
    // file.
    bool GetContents();
    bool ExtractAll();
    bool ExtractFile(const std::string& FileName);
    bool ExtractSelected();
    // Self-extracting programs are a Windows form: both answer false and change nothing (nothing in
    // the system calls them).
    bool ConvertToSFX();
    bool MakeSFX();

    // Per cent saved: 100 - CompressedSize / OriginalSize x 100; 0 before any compression.
    double CompressionRatio() const;
    std::string Version() const;
    void SetVersion(const std::string&) {}

private:
    bool Decompress(TProcessMode Mode);
    bool Wanted(const std::string& StoredName) const;

    TCABFileContents FCABFileContents;
    std::string FExtractFile;
    int64_t FTotSizeFiles = 0;
    int64_t FTotSizeCompress = 0;
    int64_t FTotSizeProgress = 0;
    int64_t FTotFileSizeDecompress = 0;
    int64_t FCurFileSizeDecompress = 0;
    std::string FCurFileNameDecompress;
    TProcessMode FProcessMode = pmContents;
};
