// Makes the view's seven machine sounds as 16-bit mono wave files: MakeSounds <folder>.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int Rate = 22050;

// Writes the low byte first whatever the machine's own byte order, because wave files are
// little-endian.
void Put32(std::ofstream& f, uint32_t v) {
    f.put(char(v)), f.put(char(v >> 8)), f.put(char(v >> 16)), f.put(char(v >> 24));
}
void Put16(std::ofstream& f, uint16_t v) {
    f.put(char(v)), f.put(char(v >> 8));
}

bool Write(const std::string& file, const std::vector<int16_t>& s) {
    std::ofstream f(file, std::ios::binary);
    // Two bytes a sample. The RIFF size then adds 36: 4 for WAVE, 24 for the format chunk and 8
    // for the data chunk's header.
    const uint32_t bytes = uint32_t(s.size() * 2);
    f.write("RIFF", 4), Put32(f, 36 + bytes), f.write("WAVEfmt ", 8);
    // Chunk length 16, PCM, one channel, samples a second, bytes a second, bytes a frame and bits
    // a sample. A change to stereo or another depth has to alter several of these together.
    Put32(f, 16), Put16(f, 1), Put16(f, 1), Put32(f, Rate), Put32(f, Rate * 2), Put16(f, 2), Put16(f, 16);
    f.write("data", 4), Put32(f, bytes);
    for (int16_t v : s)
        Put16(f, uint16_t(v));
    // Stream errors stick, so a file that could not be opened also ends up here as false.
    return bool(f);
}

// A tone sweeping from f0 to f1 Hz, with noise and a tremolo, faded at both ends when not looped.
std::vector<int16_t> Tone(double seconds, double f0, double f1, double noise, double tremolo, bool loop) {
    const int n = int(seconds * Rate);
    std::vector<int16_t> s(n);
    // The fixed seed gives the same noise, and so the same files, on each run.
    uint32_t seed = 12345;
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / n;
        // The phase is summed sample by sample, so a sweep changes pitch without a jump in the
        // wave.
        phase += 2 * M_PI * (f0 + (f1 - f0) * t) / Rate;
        seed = seed * 1103515245u + 12345u;
        const double r = double((seed >> 8) & 0xFFFF) / 32768.0 - 1;
        double v = 0.6 * std::sin(phase) + 0.2 * std::sin(2 * phase) + noise * r;
        if (tremolo > 0) v *= 0.6 + 0.4 * std::sin(2 * M_PI * tremolo * i / Rate);
        // The factor 20 makes each fade 5% of the length: at t = 0.025 the gain is 0.5, from t =
        // 0.05 it is 1.
        const double fade = loop ? 1 : std::min(1.0, std::min(t, 1 - t) * 20);
        s[i] = int16_t(std::lround(std::clamp(v * fade, -1.0, 1.0) * 12000));
    }
    return s;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: MakeSounds <folder>\n");
        return 2;
    }
    // The folder must exist already, since opening a file does not create it.
    const std::string dir = argv[1];
    struct {
        const char* name;
        std::vector<int16_t> samples;
    } sounds[] = {
        {"CUTTING", Tone(1.0, 880, 880, 0.35, 0, true)},   {"AXISMOVE", Tone(1.0, 180, 180, 0.05, 0, true)},
        {"AXISSTART", Tone(0.3, 120, 180, 0.05, 0, true)}, {"AXISEND", Tone(0.3, 180, 120, 0.05, 0, true)},
        {"TCMOVEIN", Tone(0.5, 400, 200, 0.1, 0, false)},  {"TCMOVEOUT", Tone(0.5, 200, 400, 0.1, 0, false)},
        {"TURRETROT", Tone(1.0, 330, 330, 0.1, 20, true)},
    };
    for (const auto& s : sounds)
        if (!Write(dir + "/" + s.name + ".wav", s.samples)) {
            std::fprintf(stderr, "cannot write %s/%s.wav\n", dir.c_str(), s.name);
            return 1;
        }
    return 0;
}
