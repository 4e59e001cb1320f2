#pragma once

namespace quorrel {

// The measures of the three button styles. Every style draws its label in "Inter Tight" weight
// 600 without the optical-size axis, centred in a capsule of fixed height that is the whole hit
// area.
namespace PillStyle {

inline constexpr const char* labelFamily = "Inter Tight";
inline constexpr double labelWeight = 600;
// The ink button's scale while pressed, and the spring that animates it.
inline constexpr double pressedScale = 0.92;
inline constexpr double pressResponse = 0.3;
inline constexpr double pressDampingFraction = 0.7;
// The outline and soft buttons.
inline constexpr double chipHeight = 32;
inline constexpr double chipPadding = 12;
inline constexpr double chipLabelSize = 13;
inline constexpr double outlineWidth = 1;

// The ink button's size class, chosen by its height: large above 40.
struct InkMetrics {
    bool large = false;
    double labelSize = 13;
    double padding = 14;
    double shadowOpacity = 0.2;
    double shadowRadius = 8;
    double shadowOffsetY = 3;
};

constexpr InkMetrics ink(double height) noexcept {
    if (height > 40)
        return {true, 17, 30, 0.35, 16, 8};
    return {};
}

} // namespace PillStyle
} // namespace quorrel
