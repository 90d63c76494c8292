// Speed of number text and of reading a large INI file.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/rtl/IniFiles.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/TextFile.h"

namespace {

// Coordinates of the kind NC text and settings carry.
std::vector<double> SampleValues() {
    std::vector<double> v;
    // The count must stay at 1024, because the loops below wrap their index with & 1023. The terms
    // mix signs, fractions and sizes: i = 0 gives -160, i = 1 gives -159.6875 + 0.0001 + 1000 =
    // 840.3126.
    for (int i = 0; i < 1024; ++i)
        v.push_back((i - 512) * 0.3125 + i * 1e-4 + (i % 7) * 1000.0);
    return v;
}

void BM_FloatToStr(benchmark::State& state) {
    const auto values = SampleValues();
    size_t i = 0;
    for (auto _ : state) {
        // The mask wraps the index without a division: after 1023 comes 1024 & 1023 = 0.
        benchmark::DoNotOptimize(vcl::FloatToStr(values[i++ & 1023]));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FloatToStr);

void BM_FormatFloat(benchmark::State& state) {
    const auto values = SampleValues();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(vcl::FormatFloat("0.000", values[i++ & 1023]));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatFloat);

void BM_FormatFixed(benchmark::State& state) {
    const auto values = SampleValues();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(vcl::Format("%8.4f", values[i++ & 1023]));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatFixed);

void BM_StrToFloat(benchmark::State& state) {
    std::vector<std::string> texts;
    // The texts are made before the timed loop, so only the parsing is measured.
    for (double v : SampleValues())
        texts.push_back(vcl::FloatToStr(v));
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(vcl::StrToFloatDef(texts[i++ & 1023], 0));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StrToFloat);

// A 5,000-key INI: 50 sections of 100 keys with real, integer and text values.
class IniFixture : public benchmark::Fixture {
public:
    void SetUp(const benchmark::State&) override {
        // SetUp runs before every run of a benchmark, but the file is written just once per
        // fixture object. Each BENCHMARK_F has its own object; they share one path within the
        // process and write the same text to it.
        if (!fileName_.empty()) return;
        std::string text;
        for (int s = 0; s < 50; ++s) {
            text += "[Section " + std::to_string(s) + "]\r\n";
            for (int k = 0; k < 100; ++k) {
                const std::string key = "Key " + std::to_string(k);
                // Of the 100 keys in a section, 34 are reals, 33 integers and 33 text. In section
                // 49, key 99 holds 4900 + 12.375 = 4912.375 and key 1 holds 49.
                switch (k % 3) {
                case 0:
                    text += key + "=" + vcl::FloatToStr(s * 100 + k * 0.125) + "\r\n";
                    break;
                case 1:
                    text += key + "=" + std::to_string(s * k) + "\r\n";
                    break;
                default:
                    text += key + "=Some text value " + std::to_string(k) + "\r\n";
                    break;
                }
            }
            text += "\r\n";
        }
        fileName_ =
            (std::filesystem::temp_directory_path() / ("rtl_bench_" + std::to_string(::getpid()) + ".ini"))
                .string();
        vcl::WriteFileAtomic(fileName_, text);
    }
    ~IniFixture() override {
        if (!fileName_.empty()) std::remove(fileName_.c_str());
    }

protected:
    std::string fileName_;
};

BENCHMARK_F(IniFixture, MemIniLoad5000Keys)(benchmark::State& state) {
    for (auto _ : state) {
        // Constructed inside the loop, so each pass pays for loading the file and for freeing the
        // result. The key read next is the last one written.
        vcl::TMemIniFile ini(fileName_);
        benchmark::DoNotOptimize(ini.ReadString("Section 49", "Key 99", ""));
    }
    // 5000 is 50 sections times 100 keys, and has to follow the loop bounds in SetUp.
    state.SetItemsProcessed(state.iterations() * 5000);
}

BENCHMARK_F(IniFixture, MemIniRead5000Keys)(benchmark::State& state) {
    vcl::TMemIniFile ini(fileName_);
    std::vector<std::pair<std::string, std::string>> keys;
    // The names differ in case from those in the file ("section 0" against "[Section 0]", "KEY 0"
    // against "Key 0"), so the look-up must ignore case to find them. They are built here to keep
    // string building out of the timing.
    for (int s = 0; s < 50; ++s)
        for (int k = 0; k < 100; ++k)
            keys.emplace_back("section " + std::to_string(s), "KEY " + std::to_string(k));
    for (auto _ : state) {
        double sum = 0;
        // Keys with k % 3 == 2 hold words, so this also times values that are not numbers.
        for (const auto& [section, key] : keys)
            sum += ini.ReadFloat(section, key, 0);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 5000);
}

} // namespace
