#pragma once

namespace quorrel::Ease {

// The eased value of a cubic Bezier timing curve from (0, 0) to (1, 1) with the inner control
// points (x1, y1) and (x2, y2), at the time progress x. Exactly 0 for x <= 0 or not a number,
// exactly 1 for x >= 1. At most 8 Newton steps, no allocation; pure, callable from any thread.
double bezier(double x, double x1, double y1, double x2, double y2) noexcept;

} // namespace quorrel::Ease
