// Builds EdgeCAM simulation files byte by byte for tests, the sample file and the fuzz seeds.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace cvtest {

// Appends values to one growing byte vector in call order and returns the writer itself, so a
// whole record can be written as one chain. The typed calls fix each value's width and end in Put,
// and the record calls are built from them. Bytes already written are not revisited, so each count
// goes out before the items it covers and the caller decides the sequence of records.
class SimWriter {
public:
    std::vector<uint8_t> Bytes;

    template <class T> SimWriter& Put(T Value) {
        uint8_t raw[sizeof(T)];
        std::memcpy(raw, &Value, sizeof(T)); // the test hosts are little-endian
        Bytes.insert(Bytes.end(), raw, raw + sizeof(T));
        return *this;
    }
    SimWriter& I16(int16_t v) { return Put(v); }
    SimWriter& I32(int32_t v) { return Put(v); }
    SimWriter& U32(uint32_t v) { return Put(v); }
    SimWriter& F32(float v) { return Put(v); }
    SimWriter& F64(double v) { return Put(v); }
    SimWriter& Bool(bool v) { return Put<uint8_t>(v ? 1 : 0); }
    // The layout is a 32-bit version, a byte of 1, a 32-bit character count and 16 bits per
    // character, with no terminator: "ab" takes 4 + 1 + 4 + 4 = 13 bytes.
    SimWriter& Str(const std::string& s, int32_t Version = 1) {
        I32(Version).Put<uint8_t>(1).I32(static_cast<int32_t>(s.size()));
        // Going through uint8_t stops a signed char from being sign-extended: byte 0xE9 is written
        // as 0x00E9, not 0xFFE9.
        for (char c : s)
            Put<uint16_t>(static_cast<uint8_t>(c));
        return *this;
    }
    SimWriter& Point(double x, double y, double z) { return F64(x).F64(y).F64(z); }
    SimWriter& Colour(uint8_t r, uint8_t g, uint8_t b) { return Put(r).Put(g).Put(b); }
    // A record's type and base version.
    SimWriter& Record(int16_t Type) { return I16(Type).I32(1); }

    SimWriter& Header(bool Metric = true, int16_t Discipline = 0) {
        Record(1).I32(1).I16(0).I16(Discipline).F64(0.01).F64(0.01).Bool(Metric).Str("");
        for (int i = 0; i < 4; ++i)
            Colour(0, 0, 255);
        for (int i = 0; i < 4; ++i)
            I16(0);
        return Put<uint8_t>(0).Put<uint8_t>(0);
    }
    SimWriter& BoxStock(double x0, double y0, double z0, double x1, double y1, double z1) {
        return Record(2).I32(1).U32(0xC0C0C0).I32(1).Point(x0, y0, z0).Point(x1, y1, z1);
    }
    // Coords holds nine doubles per triangle, three corners of three coordinates, so its length
    // must be a multiple of nine: 18 values give a count of 2.
    SimWriter& StlStock(const std::vector<double>& Coords) {
        Record(20).I32(1).U32(0).I32(1).I32(7).U32(0).I32(static_cast<int32_t>(Coords.size() / 9));
        for (double c : Coords)
            F64(c);
        return Str("stock.stl");
    }
    // Tool part version 4, then the mill tool's cutter values.
    SimWriter& MillTool(int32_t ID, const std::string& Name, double d, double r, double h, double a = 0) {
        Record(3).I32(4).I32(ID).Bool(false).Point(0, 0, 0).Point(0, 0, 1).I16(1).F64(0).U32(0).Str(Name);
        return I32(1).F64(d).F64(r).F64(0).F64(0).F64(a).F64(0).F64(h).F64(d).I32(0);
    }
    struct Move {
        int16_t Cut = 1, Plane = 0;
        float xc = 0, yc = 0, radius = 0, x = 0, y = 0, z = 0;
    };
    SimWriter& MoveData(const Move& m) {
        I32(1).I16(m.Cut).I16(m.Plane).F32(m.xc).F32(m.yc).F32(m.radius).F32(m.x).F32(m.y).F32(m.z);
        return F32(0).F32(0).F32(0);
    }
    SimWriter& ToolPath(const std::string& Name, float Feed, float Speed, const std::vector<Move>& Moves) {
        Record(4).I32(2).Str(Name).F64(0.01).I32(0).F32(Feed).F32(Feed / 2).F32(Speed);
        I32(static_cast<int32_t>(Moves.size()));
        for (const auto& m : Moves)
            MoveData(m);
        return *this;
    }
    SimWriter& ToolChange(int32_t ID) { return Record(24).I32(1).I32(0).I32(ID); }

    void Save(const std::string& Path) const {
        // Binary mode keeps a byte of value 10 from being expanded to CR LF on platforms that
        // translate line ends.
        std::ofstream out(Path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
    }
};

} // namespace cvtest
