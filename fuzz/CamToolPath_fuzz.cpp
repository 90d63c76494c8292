// Tool paths from drawn geometry as a drawing brings it: the first line names the operation (0-5),
// tool radius, step-over and raster angle; every later line is a boundary or, after "i", an island:
// "p x y x y ..." a polyline, "c x y r" a circle, "l x1 y1 x2 y2" a line. No input may crash the
// generator, run past its budgets or give a path point that is not finite.
#include "cam/PathGenerator.h"
#include "fuzz/support/FuzzSupport.h"
#include "platform/rtl/NumberText.h"

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<double> Numbers(std::istringstream& in) {
    std::vector<double> v;
    std::string word;
    while (in >> word && v.size() < 4000) {
        double d = 0;
        // Drawings stay within a sheet a small machine takes, so one input stays quick to clear: a
        // pocket of a metre-wide circle at a tool's step-over is millions of points of honest work.
        if (vcl::TryStrToFloat(word, d) && std::fabs(d) <= 200) v.push_back(d);
    }
    return v;
}

int32_t AddShape(dev::TVecad& cad, char kind, const std::vector<double>& v) {
    if (kind == 'c' && v.size() >= 3) return cad.AddCircle(v[0], v[1], v[2]);
    if (kind == 'l' && v.size() >= 4) return cad.AddLine(v[0], v[1], v[2], v[3]);
    if (kind != 'p' || v.size() < 4) return 0;
    cad.ClearVertices();
    for (size_t i = 0; i + 1 < v.size(); i += 2)
        cad.AddVertex(v[i], v[i + 1]);
    return cad.AddPolyline();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    cvfuzz::Setup();
    if (Size > 20000) return 0;
    std::istringstream text(cvfuzz::Text(Data, Size));
    std::string line;
    if (!std::getline(text, line)) return 0;
    std::istringstream head(line);
    const std::vector<double> args = Numbers(head);
    if (args.size() < 4 || !(args[0] >= 0 && args[0] <= 5)) return 0;
    dev::TVecad cad;
    TPathGenerator gen;
    gen.FVeCad = &cad;
    gen.FResolution = 0.25f;
    const int32_t layer = cad.AddLayer("Result");
    gls::TIntegerList selected, islands;
    // Clearing work grows with the square of a shape's size over the step between passes: a circle of
    // 150 mm pocketed at 1 mm steps is a minute of honest work under the sanitizers. Inputs whose shapes
    // together ask for more than about a thousand square steps are left out, so every input stays quick.
    const double step = 2 * args[1] * args[2] / 100;
    double work = 0;
    while (std::getline(text, line) && selected.Count() + islands.Count() < 200) {
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        const bool island = kind == "i";
        if (island) in >> kind;
        if (kind.empty()) continue;
        const std::vector<double> v = Numbers(in);
        double lo = 0, hi = 0;
        for (size_t i = 0; i < v.size(); ++i) {
            if (i == 0 || v[i] < lo) lo = v[i];
            if (i == 0 || v[i] > hi) hi = v[i];
        }
        const double size = kind[0] == 'c' && v.size() >= 3 ? 2 * std::fabs(v[2]) : hi - lo;
        work += step > 0 ? (size / step) * (size / step) : 0;
        if (work > 4000) return 0;
        const int32_t h = AddShape(cad, kind[0], v);
        if (h) (island ? islands : selected).Add(cad.EntityGetID(h));
    }
    auto list = gen.CreateToolPath(static_cast<TOpType>(static_cast<int>(args[0])), layer, args[1], args[2],
                                   args[3], &selected, &islands);
    if (!list) return 0;
    for (int32_t id : *list) {
        const int32_t h = cad.GetEntityByID(id);
        cvfuzz::Check(h != 0);
        for (int32_t v = 0; v < cad.PlineGetNumVers(h); ++v)
            cvfuzz::Check(std::isfinite(cad.PlineGetX(h, v)) && std::isfinite(cad.PlineGetY(h, v)));
    }
    return 0;
}
