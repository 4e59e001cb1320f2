#include "kit/Ease.h"

#include <cmath>

namespace quorrel::Ease {

double bezier(double x, double x1, double y1, double x2, double y2) noexcept {
    if (!(x > 0))
        return 0;
    if (x >= 1)
        return 1;
    double t = x;
    for (int step = 0; step < 8; ++step) {
        const double u = 1 - t;
        const double error = 3 * u * u * t * x1 + 3 * u * t * t * x2 + t * t * t - x;
        if (std::abs(error) < 1e-5)
            break;
        const double slope = 3 * u * u * x1 + 6 * u * t * (x2 - x1) + 3 * t * t * (1 - x2);
        if (slope == 0)
            break;
        t -= error / slope;
        if (!(t >= 0))
            t = 0;
        else if (t > 1)
            t = 1;
    }
    const double u = 1 - t;
    return 3 * u * u * t * y1 + 3 * u * t * t * y2 + t * t * t;
}

} // namespace quorrel::Ease
