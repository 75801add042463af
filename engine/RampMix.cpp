#include "engine/RampMix.h"

#include <algorithm>

// x86-64 processors with AVX mix eight samples per instruction, chosen at run time; the baseline
// instruction set of the build stays as it is. AVX without FMA: every operation rounds as in the
// baseline loop.
#if defined(__SSE2__) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
 #define BRISAL_WIDE_MIX 1
#else
 #define BRISAL_WIDE_MIX 0
#endif

namespace brisal
{
namespace
{
// Short enough that the next chunk's ramp values (a chain of dependent operations) are worked out while
// the previous chunk is still being mixed.
constexpr int kMixChunk = 32;

struct Factors
{
    const float* __restrict engage;
    const float* __restrict autoGain;
    const float* __restrict mix;
    const float* __restrict delta;
    const float* __restrict output;
    const float* __restrict bypass;
    const float* __restrict listen;
    const float* __restrict fade;
};

// Both channels in one loop without calls or branches, so that the compiler vectorises it; the
// operations are those of the formula, in its order, so every sample rounds as the formula says.
template <bool listening>
inline __attribute__ ((always_inline)) void mixChunkLoop (float* __restrict left, float* __restrict right, const float* __restrict dryLeft,
               const float* __restrict dryRight, const float* __restrict listenLeft,
               const float* __restrict listenRight, const Factors& factors, int count) noexcept
{
    const float* __restrict e = factors.engage;
    const float* __restrict g = factors.autoGain;
    const float* __restrict m = factors.mix;
    const float* __restrict t = factors.delta;
    const float* __restrict v = factors.output;
    const float* __restrict a = factors.bypass;
    const float* __restrict h = factors.listen;
    const float* __restrict f = factors.fade;

    for (int i = 0; i < count; ++i)
    {
        const float wl = left[i], dl = dryLeft[i];
        const float wr = right[i], dr = dryRight[i];
        float yl = ((((wl - dl) * e[i] + dl) * g[i] - dl) * m[i] + dl - dl * t[i]) * v[i];
        float yr = ((((wr - dr) * e[i] + dr) * g[i] - dr) * m[i] + dr - dr * t[i]) * v[i];
        if constexpr (listening)
        {
            yl = yl + (listenLeft[i] - yl) * h[i];
            yr = yr + (listenRight[i] - yr) * h[i];
        }
        left[i] = ((dl - yl) * a[i] + yl) * f[i];
        right[i] = ((dr - yr) * a[i] + yr) * f[i];
    }
}

template <bool listening>
void mixChunkPlain (float* left, float* right, const float* dryLeft, const float* dryRight, const float* listenLeft,
                    const float* listenRight, const Factors& factors, int count) noexcept
{
    if (count == kMixChunk)
        mixChunkLoop<listening> (left, right, dryLeft, dryRight, listenLeft, listenRight, factors, kMixChunk);
    else
        mixChunkLoop<listening> (left, right, dryLeft, dryRight, listenLeft, listenRight, factors, count);
}

#if BRISAL_WIDE_MIX
template <bool listening>
__attribute__ ((target ("avx"))) void mixChunkWide (float* left, float* right, const float* dryLeft,
                                                   const float* dryRight, const float* listenLeft,
                                                   const float* listenRight, const Factors& factors, int count) noexcept
{
    if (count == kMixChunk)
        mixChunkLoop<listening> (left, right, dryLeft, dryRight, listenLeft, listenRight, factors, kMixChunk);
    else
        mixChunkLoop<listening> (left, right, dryLeft, dryRight, listenLeft, listenRight, factors, count);
}

bool detectWideMix() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx");
}

const bool hasWideMix = detectWideMix();
#endif

template <bool listening>
void mixChunk (float* left, float* right, const float* dryLeft, const float* dryRight, const float* listenLeft,
               const float* listenRight, const Factors& factors, int count) noexcept
{
#if BRISAL_WIDE_MIX
    if (hasWideMix)
    {
        mixChunkWide<listening> (left, right, dryLeft, dryRight, listenLeft, listenRight, factors, count);
        return;
    }
#endif
    mixChunkPlain<listening> (left, right, dryLeft, dryRight, listenLeft, listenRight, factors, count);
}

// A ramp at rest is one value for the whole call: its lane is filled once. A moving one is refilled
// chunk by chunk.
template <typename Ramp>
bool fillIfResting (const Ramp& ramp, float* values) noexcept
{
    if (ramp.isSmoothing())
        return true;
    std::fill (values, values + kMixChunk, ramp.getTargetValue());
    return false;
}
} // namespace

void mixWithRamps (const MixRamps& ramps, const MixChannels& channels, int n) noexcept
{
    alignas (32) float e[kMixChunk], g[kMixChunk], m[kMixChunk], t[kMixChunk], v[kMixChunk], a[kMixChunk],
        h[kMixChunk], f[kMixChunk];

    const bool engageMoves = fillIfResting (ramps.engage, e);
    const bool autoGainMoves = fillIfResting (ramps.autoGain, g);
    const bool mixMoves = fillIfResting (ramps.mix, m);
    const bool deltaMoves = fillIfResting (ramps.delta, t);
    const bool outputMoves = fillIfResting (ramps.output, v);
    const bool listenMoves = ramps.listen != nullptr && fillIfResting (*ramps.listen, h);

    const bool bypassMoves = ramps.bypass.isSmoothing();
    if (! bypassMoves)
        std::fill (a, a + kMixChunk, raisedCosine (ramps.bypass.getCurrentValue()));

    // Multiplying by 1 changes no sample: outside a fade the fade lane holds ones.
    const bool fadeMoves = ramps.fade.isSmoothing();
    if (! fadeMoves)
        std::fill (f, f + kMixChunk, 1.0f);

    const Factors factors { e, g, m, t, v, a, h, f };

    for (int start = 0; start < n; start += kMixChunk)
    {
        const int count = std::min (kMixChunk, n - start);
        if (engageMoves)
            fillNextValues (ramps.engage, e, count);
        if (autoGainMoves)
            fillNextValues (ramps.autoGain, g, count);
        if (mixMoves)
            fillNextValues (ramps.mix, m, count);
        if (deltaMoves)
            fillNextValues (ramps.delta, t, count);
        if (outputMoves)
            fillNextValues (ramps.output, v, count);
        if (bypassMoves)
        {
            fillNextValues (ramps.bypass, a, count);
            for (int i = 0; i < count; ++i)
                a[i] = raisedCosine (a[i]);
        }
        if (listenMoves)
            fillNextValues (*ramps.listen, h, count);
        if (fadeMoves)
            fillNextValues (ramps.fade, f, count);

        float* left = channels.left + start;
        float* right = channels.right + start;
        const float* dryLeft = channels.dryLeft + start;
        const float* dryRight = channels.dryRight + start;
        if (ramps.listen != nullptr)
            mixChunk<true> (left, right, dryLeft, dryRight, channels.listenLeft + start, channels.listenRight + start,
                            factors, count);
        else
            mixChunk<false> (left, right, dryLeft, dryRight, nullptr, nullptr, factors, count);
    }
}
} // namespace brisal
