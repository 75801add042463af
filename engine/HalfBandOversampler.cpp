/*
 * Stereo oversampling by one or two half-band stages. prepare designs an up and a down filter for
 * each stage, sizes every buffer and works out the latency and the all-pass that rounds it up to
 * whole samples. processUp runs each stage's up filter in turn, each doubling the rate into that
 * stage's output buffer; the caller may change the last one in place through getUpsampled.
 * processDown then runs the stages in reverse with the same n, and its down filters write back
 * into the earlier stage's output buffer or the host buffers. Each filter keeps its state as a
 * buffer laid out [history | new samples], moved down once per call.
 */
#include "engine/HalfBandOversampler.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace brisal
{
namespace
{
// JUCE's maximum-quality settings per stage n (counted from 0): transition widths 0.10 and 0.12 of
// the stage's rate, halved for the first stage, and stop bands from -90 and -75 dB, 10 dB less strict
// per stage.
constexpr float transitionWidthUp = 0.10f, transitionWidthDown = 0.12f, firstStageWidthScale = 0.5f;
// Stage 0 stops at -90 dB (up) and -75 dB (down), stage 1 at -80 and -65.
constexpr float stopbandUpDb = -90.0f, stopbandDownDb = -75.0f, stopbandStepDb = 10.0f;
constexpr float thiranSplit = 0.618f; // JUCE keeps the Thiran fraction at or above this

// The even output of a half-band filter at sample i: the pairs of symmetric taps, summed in the
// order of JUCE's loop so that the result is the same to the bit. 'oldest' points at the oldest
// sample under the filter, 'newest' at the newest.
inline float pairedTapSum (const float* oldest, const float* newest, const float* taps, int numTaps) noexcept
{
    // The taps are symmetric, so oldest[j] and newest[-j] share tap j. For history 2k + 1 there
    // are k + 1 taps, so the two pointers together cover all 2k + 2 samples of the even stream.
    float sum = 0.0f;
    for (int j = 0; j < numTaps; ++j)
        sum += (oldest[j] + newest[-j]) * taps[j];
    return sum;
}

#if defined(__SSE2__)
// The same sum for four consecutive outputs of two channels at once (four independent chains of
// additions, each lane in JUCE's order).
struct FourByTwo
{
    __m128 a0, a1, b0, b1;
};

// a0/a1 hold outputs i..i+3 and i+4..i+7 of channel A, b0/b1 the same of channel B. The caller
// needs at least eight new samples after each pointer.
inline FourByTwo pairedTapSums8x2 (const float* oldestA, const float* newestA, const float* oldestB,
                                   const float* newestB, const float* taps, int numTaps) noexcept
{
    __m128 a0 = _mm_setzero_ps(), a1 = _mm_setzero_ps(), b0 = _mm_setzero_ps(), b1 = _mm_setzero_ps();
    for (int j = 0; j < numTaps; ++j)
    {
        const __m128 c = _mm_set1_ps (taps[j]);
        a0 = _mm_add_ps (a0, _mm_mul_ps (_mm_add_ps (_mm_loadu_ps (oldestA + j), _mm_loadu_ps (newestA - j)), c));
        a1 = _mm_add_ps (a1, _mm_mul_ps (_mm_add_ps (_mm_loadu_ps (oldestA + j + 4), _mm_loadu_ps (newestA - j + 4)), c));
        b0 = _mm_add_ps (b0, _mm_mul_ps (_mm_add_ps (_mm_loadu_ps (oldestB + j), _mm_loadu_ps (newestB - j)), c));
        b1 = _mm_add_ps (b1, _mm_mul_ps (_mm_add_ps (_mm_loadu_ps (oldestB + j + 4), _mm_loadu_ps (newestB - j + 4)), c));
    }
    return { a0, a1, b0, b1 };
}
#endif

// The last 'history' samples of a [history | consumed] buffer start at index 'consumed'. Moving
// them to the front lets the next call append after them.
void keepHistory (std::vector<float>& buffer, int history, int consumed) noexcept
{
    if (history > 0)
        std::memmove (buffer.data(), buffer.data() + consumed, sizeof (float) * (size_t) history);
}
} // namespace

// Only the non-zero taps are stored. Example with 7 taps: history 3, taps {fir[0], fir[2]}, centre
// fir[3].
void HalfBandOversampler::designHalfBand (HalfBand& filter, float transitionWidth, float stopbandDb)
{
    const auto design = juce::dsp::FilterDesign<float>::designFIRLowpassHalfBandEquirippleMethod (transitionWidth, stopbandDb);
    const auto length = (int) design->getFilterOrder() + 1;
    const float* fir = design->getRawCoefficients();

    // JUCE's half-band designs have 4k + 3 taps: every other tap but the centre one is zero.
    jassert (length % 4 == 3);
    // The length is odd, so length / 2 equals (length - 1) / 2.
    filter.history = length / 2;
    filter.taps.clear();
    for (int k = 0; k < filter.history; k += 2)
        filter.taps.push_back (fir[k]);
    filter.centre = fir[filter.history];
}

void HalfBandOversampler::prepare (int numStages, int maxBlockSize)
{
    // Out-of-range stage counts are clamped, so the factor is 2 or 4.
    stages.assign ((size_t) std::clamp (numStages, 1, 2), {});
    latency = 0.0f;

    int inputSize = std::max (1, maxBlockSize);
    float order = 1.0f;

    for (size_t n = 0; n < stages.size(); ++n)
    {
        auto& stage = stages[n];
        const float widthScale = n == 0 ? firstStageWidthScale : 1.0f;
        designHalfBand (stage.up, transitionWidthUp * widthScale, stopbandUpDb + stopbandStepDb * (float) n);
        designHalfBand (stage.down, transitionWidthDown * widthScale, stopbandDownDb + stopbandStepDb * (float) n);
        // With history 2k + 1, the up filter's centre tap reads the input k samples back, and the
        // down filter's centre tap reads the odd stream k + 1 samples back.
        stage.up.centreDelay = (stage.up.history - 1) / 2;
        stage.down.centreDelay = stage.down.history / 2 + 1;

        for (int ch = 0; ch < numChannels; ++ch)
        {
            // Stage 0 takes maxBlockSize samples; stage 1 takes twice that, which is stage 0's
            // output.
            stage.upIn[(size_t) ch].assign ((size_t) (stage.up.history + inputSize), 0.0f);
            stage.output[(size_t) ch].assign ((size_t) (2 * inputSize), 0.0f);
            stage.downEven[(size_t) ch].assign ((size_t) (stage.down.history + inputSize), 0.0f);
            stage.downOdd[(size_t) ch].assign ((size_t) (stage.down.centreDelay + inputSize), 0.0f);
        }

        // The latency in host samples, summed in single precision as JUCE sums it.
        order *= 2.0f;
        // 2 * history is length - 1, so this sums the two filters' orders. Half of that is their
        // delay at this stage's output rate, divided by the rate factor 'order' (2, then 4).
        // Example: orders 40 at stage 0 gives 40 * 0.5 / 2 = 10 host samples.
        const auto orders = (float) (2 * stage.up.history + 2 * stage.down.history);
        latency += orders * 0.5f / order;

        inputSize *= 2;
    }

    // Integer latency: a first-order Thiran all-pass adds the missing fraction of a sample, kept at or
    // above 0.618 of a sample where its phase is good.
    float fraction = 1.0f - (latency - std::floor (latency));
    // Examples: latency 10.3 gives fraction 0.7, kept, total 11. Latency 10.5 gives 0.5 < 0.618,
    // so 1.5 and total 12. An integer latency gives 1.0, which becomes 0 with no all-pass.
    if (fraction == 1.0f)
        fraction = 0.0f;
    else if (fraction < thiranSplit)
        fraction += 1.0f;

    hasFractionCompensation = fraction > 0.0f;
    // Example: fraction 1.5 gives floor 1 and part 0.5; 0.5 is below the split, so the Thiran
    // delay becomes 1.5 with no integer delay.
    fractionDelayInt = (int) std::floor (fraction);
    float fractionFrac = fraction - (float) fractionDelayInt;
    if (fractionFrac < thiranSplit && fractionDelayInt >= 1)
    {
        fractionFrac++;
        fractionDelayInt--;
    }
    // Thiran coefficient for delay d: d = 0.7 gives 0.3 / 1.7 ≈ 0.176, and d = 1.5 gives -0.5 /
    // 2.5 = -0.2.
    fractionAlpha = (1.0f - fractionFrac) / (1.0f + fractionFrac);
    latency += fraction;

    for (auto& buffer : fractionIn)
        buffer.assign ((size_t) (fractionDelayInt + 1 + maxBlockSize), 0.0f);

    reset();
}

void HalfBandOversampler::reset() noexcept
{
    for (auto& stage : stages)
        for (auto* buffers : { &stage.upIn, &stage.output, &stage.downEven, &stage.downOdd })
            for (auto& buffer : *buffers)
                std::fill (buffer.begin(), buffer.end(), 0.0f);

    for (auto& buffer : fractionIn)
        std::fill (buffer.begin(), buffer.end(), 0.0f);
    fractionLast.fill (0.0f);
}

float* HalfBandOversampler::getUpsampled (int channel) noexcept
{
    // Holds n << stages.size() samples after processUp.
    return stages.back().output[(size_t) channel].data();
}

void HalfBandOversampler::upStage (Stage& stage, const float* const* in, int n) noexcept
{
    const HalfBand& f = stage.up;
    const int history = f.history;
    const int numTaps = (int) f.taps.size();
    const float* taps = f.taps.data();
    const float centre = f.centre;

    // The input is doubled so that the interpolated output keeps the input's level after
    // zero-stuffing halves it. It is written after the kept history.
    float* h[numChannels];
    float* out[numChannels];
    for (int ch = 0; ch < numChannels; ++ch)
    {
        h[ch] = stage.upIn[(size_t) ch].data();
        out[ch] = stage.output[(size_t) ch].data();
        for (int i = 0; i < n; ++i)
            h[ch][history + i] = 2 * in[ch][i];
    }

    // Output 2i is the filter over the zero-stuffed input, output 2i + 1 the centre tap alone.
    const int centreOffset = history - f.centreDelay;
    int i = 0;

#if defined(__SSE2__)
    // Eight host samples of both channels per pass; the scalar loop finishes the rest.
    for (; i + 8 <= n; i += 8)
    {
        const auto s = pairedTapSums8x2 (h[0] + i, h[0] + history + i, h[1] + i, h[1] + history + i, taps, numTaps);
        const __m128 c = _mm_set1_ps (centre);
        auto store = [&] (float* o, __m128 even, const float* odd)
        {
            const __m128 oddOut = _mm_mul_ps (_mm_loadu_ps (odd), c);
            // unpacklo/unpackhi interleave even and odd results into out[2i], out[2i+1], and so
            // on.
            _mm_storeu_ps (o, _mm_unpacklo_ps (even, oddOut));
            _mm_storeu_ps (o + 4, _mm_unpackhi_ps (even, oddOut));
        };
        store (out[0] + 2 * i, s.a0, h[0] + centreOffset + i);
        store (out[0] + 2 * i + 8, s.a1, h[0] + centreOffset + i + 4);
        store (out[1] + 2 * i, s.b0, h[1] + centreOffset + i);
        store (out[1] + 2 * i + 8, s.b1, h[1] + centreOffset + i + 4);
    }
#endif

    for (; i < n; ++i)
        for (int ch = 0; ch < numChannels; ++ch)
        {
            out[ch][2 * i] = pairedTapSum (h[ch] + i, h[ch] + history + i, taps, numTaps);
            out[ch][2 * i + 1] = h[ch][centreOffset + i] * centre;
        }

    // All channels keep the same history length, with n samples consumed each.
    for (auto& buffer : stage.upIn)
        keepHistory (buffer, history, n);
}

void HalfBandOversampler::downStage (Stage& stage, float* const* out, int n) noexcept
{
    const HalfBand& f = stage.down;
    const int history = f.history;
    const int delay = f.centreDelay;
    const int numTaps = (int) f.taps.size();
    const float* taps = f.taps.data();
    const float centre = f.centre;

    float* even[numChannels];
    float* odd[numChannels];
    for (int ch = 0; ch < numChannels; ++ch)
    {
        even[ch] = stage.downEven[(size_t) ch].data();
        odd[ch] = stage.downOdd[(size_t) ch].data();
        const float* in = stage.output[(size_t) ch].data();
        for (int i = 0; i < n; ++i)
        {
            // The high-rate input splits into its even stream, filtered through the outer taps,
            // and its odd stream, delayed by centreDelay for the centre tap.
            even[ch][history + i] = in[2 * i];
            odd[ch][delay + i] = in[2 * i + 1];
        }
    }

    int i = 0;

#if defined(__SSE2__)
    for (; i + 8 <= n; i += 8)
    {
        const auto s = pairedTapSums8x2 (even[0] + i, even[0] + history + i, even[1] + i, even[1] + history + i, taps,
                                         numTaps);
        const __m128 c = _mm_set1_ps (centre);
        auto store = [&] (float* o, __m128 sum, const float* centreIn)
        { _mm_storeu_ps (o, _mm_add_ps (sum, _mm_mul_ps (_mm_loadu_ps (centreIn), c))); };
        // odd[ch] + i is the odd stream 'delay' samples back, the same value the scalar loop
        // reads.
        store (out[0] + i, s.a0, odd[0] + i);
        store (out[0] + i + 4, s.a1, odd[0] + i + 4);
        store (out[1] + i, s.b0, odd[1] + i);
        store (out[1] + i + 4, s.b1, odd[1] + i + 4);
    }
#endif

    for (; i < n; ++i)
        for (int ch = 0; ch < numChannels; ++ch)
        {
            float sum = pairedTapSum (even[ch] + i, even[ch] + history + i, taps, numTaps);
            sum += odd[ch][i] * centre;
            out[ch][i] = sum;
        }

    // The odd buffers keep only 'delay' samples, which is enough for the centre tap's delay.
    for (auto& buffer : stage.downEven)
        keepHistory (buffer, history, n);
    for (auto& buffer : stage.downOdd)
        keepHistory (buffer, delay, n);
}

void HalfBandOversampler::processUp (const float* left, const float* right, int n) noexcept
{
    const float* in[numChannels] = { left, right };
    upStage (stages[0], in, n);

    // Stage s reads n << s samples of stage s - 1's output. Example: n = 64 gives stage 1 128 in
    // and 256 out.
    for (size_t s = 1; s < stages.size(); ++s)
    {
        const float* previous[numChannels] = { stages[s - 1].output[0].data(), stages[s - 1].output[1].data() };
        upStage (stages[s], previous, n << s);
    }
}

void HalfBandOversampler::processDown (float* left, float* right, int n) noexcept
{
    // Stage s overwrites stage s - 1's output. processUp has already consumed it, and it is n << s
    // samples long, exactly what stage s - 1's downStage reads next.
    for (size_t s = stages.size() - 1; s > 0; --s)
    {
        float* previous[numChannels] = { stages[s - 1].output[0].data(), stages[s - 1].output[1].data() };
        downStage (stages[s], previous, n << s);
    }

    float* out[numChannels] = { left, right };
    downStage (stages[0], out, n);

    if (hasFractionCompensation)
        compensateFraction (out, n);
}

void HalfBandOversampler::compensateFraction (float* const* io, int n) noexcept
{
    // The first fractionDelayInt + 1 samples of fractionIn are the previous block's last inputs.
    const int history = fractionDelayInt + 1;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        float* x = fractionIn[(size_t) ch].data();
        float* y = io[ch];
        std::memcpy (x + history, y, sizeof (float) * (size_t) n);

        float last = fractionLast[(size_t) ch];
        for (int i = 0; i < n; ++i)
        {
            // First-order all-pass: y[i] = x[i - D - 1] + alpha * (x[i - D] - y[i - 1]), with D =
            // fractionDelayInt. It gives delay D plus the fraction set in prepare; 'last' carries
            // y[i - 1] across blocks.
            const float newer = x[history + i - fractionDelayInt];
            const float older = x[history + i - fractionDelayInt - 1];
            last = older + fractionAlpha * (newer - last);
            y[i] = last;
        }
        fractionLast[(size_t) ch] = last;
        keepHistory (fractionIn[(size_t) ch], history, n);
    }
}
} // namespace brisal
