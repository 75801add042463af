// Starting a ramp towards a new target, ignoring targets approximately equal to the current one
// (JUCE 7's SmoothedValue compares exactly and would restart a ramp on a rounding difference).
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace brisal
{
template <typename T>
bool isApproximatelyEqual (T a, T b) noexcept
{
    if (! (std::isfinite (a) && std::isfinite (b)))
        return a == b;

    const T difference = std::abs (a - b);
    return difference <= std::numeric_limits<T>::min()
        || difference <= std::numeric_limits<T>::epsilon() * std::max (std::abs (a), std::abs (b));
}

template <typename Smoothed, typename T>
void glideTo (Smoothed& ramp, T target) noexcept
{
    if (! isApproximatelyEqual (target, ramp.getTargetValue()))
        ramp.setTargetValue (target);
}
} // namespace brisal
