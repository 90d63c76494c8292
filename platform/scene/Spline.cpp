/*
 * Samples a natural cubic spline through a list of nodes, treating each coordinate as a separate
 * one-dimensional curve. SplinePoints splits its vectors into three channels, hands them to
 * SplineChannels and packs the rows back into vectors. SplineChannels solves the second
 * derivatives of a channel once, then evaluates span after span from them.
 */
#include "platform/scene/Spline.h"

#include <algorithm>

namespace gls {

namespace {

// Second derivatives of a natural cubic spline through y at 0, 1, ..., n-1.
std::vector<double> SecondDerivatives(const std::vector<double>& y) {
    const size_t n = y.size();
    std::vector<double> m(n, 0), u(n, 0);
    // Forward sweep of the tridiagonal system: until the back substitution below, m holds
    // elimination factors and u the reduced right-hand sides.
    for (size_t i = 1; i + 1 < n; ++i) {
        const double p = 0.5 * m[i - 1] + 2;
        m[i] = -0.5 / p;
        u[i] = (3 * (y[i + 1] - 2 * y[i] + y[i - 1]) - 0.5 * u[i - 1]) / p;
    }
    m[n - 1] = 0;
    for (size_t k = n - 1; k-- > 1;)
        m[k] = m[k] * m[k + 1] + u[k];
    m[0] = 0;
    return m;
}

} // namespace

std::vector<std::vector<float>> SplineChannels(const std::vector<std::vector<float>>& nodes,
                                               TLineSplineMode mode, int division) {
    if (mode == lsmLines || nodes.size() < 3 || nodes[0].empty()) return nodes;
    division = std::max(1, division);
    const size_t n = nodes.size(), ch = nodes[0].size();
    std::vector<std::vector<double>> m(ch);
    for (size_t c = 0; c < ch; ++c) {
        std::vector<double> y(n);
        for (size_t i = 0; i < n; ++i)
            y[i] = nodes[i][c];
        m[c] = SecondDerivatives(y);
    }
    std::vector<std::vector<float>> out;
    for (size_t i = 0; i + 1 < n; ++i)
        for (int d = 0; d < division; ++d) {
            // For node values 0, 1, 0 the middle second derivative is -3, so t = 0.5 in the first
            // span gives 0.5 + 0.1875 = 0.6875.
            const double t = double(d) / division, a = 1 - t;
            std::vector<float> p(ch);
            for (size_t c = 0; c < ch; ++c)
                p[c] = float(a * nodes[i][c] + t * nodes[i + 1][c] +
                             ((a * a * a - a) * m[c][i] + (t * t * t - t) * m[c][i + 1]) / 6);
            out.push_back(std::move(p));
        }
    // t stays below 1 in each span, so the last node has to be added here; the total is (n - 1) *
    // division + 1 points.
    out.push_back(nodes.back());
    return out;
}

std::vector<TAffineVector> SplinePoints(const std::vector<TAffineVector>& nodes, TLineSplineMode mode,
                                        int division) {
    std::vector<std::vector<float>> ch;
    for (const auto& v : nodes)
        ch.push_back({v.X, v.Y, v.Z});
    std::vector<TAffineVector> out;
    for (const auto& p : SplineChannels(ch, mode, division))
        out.push_back({p[0], p[1], p[2]});
    return out;
}

} // namespace gls
