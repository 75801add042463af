// Finding where a recorded output changes: the first sample at or after `from` that differs from,
// or equals, a value (the end of the output when there is none).
#pragma once

#include <cstddef>
#include <vector>

namespace testsupport
{
inline std::size_t firstNot (const std::vector<float>& output, float value, std::size_t from)
{
    for (auto i = from; i < output.size(); ++i)
        if (output[i] != value)
            return i;
    return output.size();
}

inline std::size_t firstEqual (const std::vector<float>& output, float value, std::size_t from)
{
    for (auto i = from; i < output.size(); ++i)
        if (output[i] == value)
            return i;
    return output.size();
}
} // namespace testsupport
