// Hatch patterns and boundaries as a drawing brings them: the first line is the pattern text, every
// later line a boundary polyline "x y [bulge] ; x y [bulge] ; ...". The hatch is made and exploded
// into lines; no input may crash the document, run past its budget or give a line that is not finite.
#include "fuzz/support/FuzzSupport.h"
#include "platform/devices/Vecad.h"
#include "platform/rtl/NumberText.h"

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    cvfuzz::Setup();
    if (Size > 20000) return 0;
    std::istringstream text(cvfuzz::Text(Data, Size));
    std::string pattern, line;
    if (!std::getline(text, pattern)) return 0;
    dev::TVecad cad;
    while (std::getline(text, line)) {
        cad.ClearVertices();
        std::istringstream vertices(line);
        std::string vertex;
        while (std::getline(vertices, vertex, ';')) {
            std::istringstream in(vertex);
            std::string word;
            double v[3] = {0, 0, 0};
            int n = 0;
            while (n < 3 && in >> word)
                if (vcl::TryStrToFloat(word, v[n])) ++n;
            if (n >= 2) cad.AddVertex(v[0], v[1], 0, std::fmod(v[2], 10.0));
        }
        cad.AddHatchPath(cad.AddPolyline(dev::VC_PLINE_LINEAR, true));
    }
    const int32_t hatch = cad.AddHatch("", pattern, 1, 0);
    int32_t count = 0, first = 0;
    if (!cad.EntityExplode(hatch, count, first)) return 0;
    cvfuzz::Check(count > 0 && static_cast<size_t>(count) <= dev::TVecad::PointBudget);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t h = cad.GetEntityByID(first + i);
        cvfuzz::Check(cad.EntityGetType(h) == dev::VC_ENT_LINE);
        cvfuzz::Check(std::isfinite(cad.LineGetX1(h)) && std::isfinite(cad.LineGetY2(h)));
    }
    return 0;
}
