// Gerber artwork and NC drill files as a user picks them in the PCB wizard: the first byte chooses
// artwork or drill file (the drill file read after a small artwork). Whatever the bytes, a read ends
// with an error or with sane data in millimetres, and drawing the copper stays within its budget.
#include "cam/GerberRead.h"
#include "fuzz/support/FuzzSupport.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    cvfuzz::Setup();
    if (Size < 1) return 0;
    const bool drill = (Data[0] & 1) != 0;
    const std::string text(reinterpret_cast<const char*>(Data) + 1, Size - 1);
    TGerberReader r;
    if (drill) {
        cvfuzz::Check(r.ReadText("%FSLAX24Y24*%\n%ADD10C,1*%\n"));
        if (r.ReadDrillText(text)) {
            cvfuzz::Check(!r.DrillList.empty() && r.DrillList.size() <= TGerberReader::MaxDrills);
            for (const TDrillPos& d : r.DrillList)
                cvfuzz::Check(std::isfinite(d.XPos) && std::isfinite(d.YPos) && d.Diam > 0 &&
                              std::abs(d.XPos) <= TGerberReader::MaxCoordinate);
        }
        return 0;
    }
    if (!r.ReadText(text)) {
        cvfuzz::Check(r.Apertures.empty() && r.OperationList.empty());
        return 0;
    }
    cvfuzz::Check(!r.Apertures.empty() && r.OperationList.size() <= TGerberReader::MaxOperations);
    for (const auto& a : r.Apertures)
        for (double d : a->Dimensions)
            cvfuzz::Check(std::isfinite(d) && d > 0);
    // Drawing is bounded by the point budget; keep the fuzzer's inputs small enough to draw.
    if (r.OperationList.size() > 2000) return 0;
    // Drawing costs far more per point under the sanitizers: a smaller budget keeps every input to a
    // few seconds.
    r.DrawPointBudget = 50'000;
    gls::TGLMultiPolygon copper;
    r.DrawCircuit(copper, nullptr, nullptr, 0.2);
    for (const auto& c : copper.Contours)
        for (int i = 0; i < c.Nodes.Count(); ++i)
            cvfuzz::Check(std::isfinite(c.Nodes[i].X) && std::isfinite(c.Nodes[i].Y));
    // The outline of the union covers no negative area: holes lie inside their exterior loops.
    double net = 0, gross = 0;
    for (const auto& loop : copper.GetOutline()) {
        double a = 0;
        for (size_t i = 0; i < loop.size(); ++i) {
            const auto& u = loop[i];
            const auto& v = loop[(i + 1) % loop.size()];
            cvfuzz::Check(std::isfinite(u.X) && std::isfinite(u.Y));
            a += static_cast<double>(u.X) * v.Y - static_cast<double>(v.X) * u.Y;
        }
        net += a / 2;
        gross += std::abs(a / 2);
    }
    cvfuzz::Check(net >= -1e-6 * gross - 1e-9);
    return 0;
}
