// The fuzz targets' entry points in the normal build: every file of the folders named on the command
// line (the seed corpus and the regressions) goes once through LLVMFuzzerTestOneInput, so that inputs
// that once failed are checked on every test run, without clang.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> FilesOf(const fs::path& dir) {
    std::vector<fs::path> files;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return files;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

int main(int argc, char** argv) {
    if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);
    int runs = 0;
    for (int i = 1; i < argc; ++i) {
        for (const fs::path& file : FilesOf(argv[i])) {
            std::ifstream in(file, std::ios::binary);
            const std::vector<char> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
            std::printf("%s ... ", file.c_str());
            std::fflush(stdout);
            const auto start = std::chrono::steady_clock::now();
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            std::printf("ok (%.3f s)\n", took.count());
            ++runs;
        }
    }
    std::printf("%d inputs passed\n", runs);
    if (runs == 0) {
        std::fprintf(stderr, "no inputs found: a fuzz target needs a seed corpus\n");
        return 1;
    }
    return 0;
}
