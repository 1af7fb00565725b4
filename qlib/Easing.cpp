// The easing curves.
#include "qlib/Easing.h"

#include <cmath>

namespace quillon {

double ease_by_type(uint32_t type, double t) {
    constexpr double pi = 3.141592653589793;
    const double u = t - 1;
    const double d = 2 * t;
    switch (type) {
    case 1:
        return std::sin(t * pi / 2);
    case 2:
        return std::sin(u * pi / 2) + 1;
    case 3:
        return (std::sin((t - 0.5) * pi) + 1) * 0.5;
    case 4:
        return t * t;
    case 5:
        return (2 - t) * t;
    case 6:
        if (d < 1)
            return 0.5 * d * d;
        else {
            double v = d - 1;
            return -0.5 * (v * (v - 2) - 1);
        }
    case 7:
        return t * t * t;
    case 8:
        return u * u * u + 1;
    case 9:
        if (d < 1)
            return 0.5 * d * d * d;
        else {
            double v = d - 2;
            return 0.5 * (v * v * v + 2);
        }
    case 10:
        return t * t * t * t;
    case 11:
        return 1 - u * u * u * u;
    case 12:
        if (d < 1)
            return 0.5 * d * d * d * d;
        else {
            double v = d - 2;
            return -0.5 * (v * v * v * v - 2);
        }
    case 13:
        return t * t * t * t * t;
    case 14:
        return u * u * u * u * u + 1;
    case 15:
        if (d < 1)
            return 0.5 * d * d * d * d * d;
        else {
            double v = d - 2;
            return 0.5 * (v * v * v * v * v + 2);
        }
    case 16:
        return (std::pow(2.0, 8 * t) - 1) / 255;
    case 17:
        return 1 - std::pow(2.0, -8 * t);
    case 18:
        if (d < 1)
            return 0.5 * std::pow(2.0, 10 * (d - 1));
        return 0.5 * (2 - std::pow(2.0, -10 * (d - 1)));
    case 19:
        return 1 - std::sqrt(1 - t);
    case 20:
        return std::sqrt(t);
    case 21:
        return std::sqrt(1 - u * u);
    case 22:
        return t * t * (2.70158 * t - 1.70158);
    case 23:
        return u * u * (2.70158 * u + 1.70158) + 1;
    case 24:
        if (t < 0.5)
            return 2 * t * t * (7 * t - 2.5);
        return (7 * u + 2.5) * 2 * u * u + 1;
    case 25:
        return std::sin(4.5 * pi * t) * (t * t * t * t);
    case 26:
        return 1 - (u * u * u * u) * std::cos(4.5 * pi * t);
    case 27:
        if (t < 0.45)
            return std::sin(9 * pi * t) * 8 * (t * t * t * t);
        if (t < 0.55)
            return std::sin(4 * pi * t) * 0.75 + 0.5;
        return 1 - std::sin(9 * pi * t) * 8 * (u * u * u * u);
    case 28:
        return std::fabs(std::sin(3.5 * pi * t)) * std::pow(2.0, 6 * u);
    case 29:
        return 1 - std::fabs(std::cos(3.5 * pi * t)) * std::pow(2.0, -6 * t);
    case 30:
        if (t < 0.5)
            return 8 * std::pow(2.0, 8 * u) * std::fabs(std::sin(7 * pi * t));
        return 1 - 8 * std::pow(2.0, -8 * t) * std::fabs(std::sin(7 * pi * t));
    case 31:
        return 1;
    default:
        return t;
    }
}

} // namespace quillon
