/*
 * Designs the band-pass used for the mid band and drives a filter that plays one band of one side
 * on its own. setupBandListen runs once per block: requests 0 to 2 select side A's low, mid and
 * high bands, and 3 to 5 select side B's. A change of band, filter type or stereo mode fades the
 * gain to zero before the filter is switched. processBandListen then filters and decodes the dry
 * input for the cached route, and the caller applies the gain ramp per sample.
 */
#include "engine/BandListen.h"

#include "engine/Ramp.h"

#include <algorithm>
#include <cmath>

namespace brisal
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double bandPassLimit = 0.45; // of the sample rate: keeps tan() of the centre finite
constexpr int bandsPerSide = 3;
} // namespace

BiquadCoeffs designBandPass (double sampleRate, double frequency, double q)
{
    // At 48 kHz a 30 kHz request becomes 21.6 kHz.
    const double fc = std::min (frequency, bandPassLimit * sampleRate);
    // The bilinear transform's prewarped centre frequency.
    const double k = std::tan (pi * fc / sampleRate);
    const double o = k / q;
    const double n = 1.0 / (1.0 + o + k * k);

    BiquadCoeffs c;
    // With b1 = 0 and b2 = -b0 the zeros sit at DC and Nyquist, and the peak gain at the centre
    // frequency is unity.
    c.b0 = o * n;
    c.b1 = 0.0;
    c.b2 = -o * n;
    c.a1 = 2.0 * (k * k - 1.0) * n;
    c.a2 = (1.0 - o + k * k) * n;
    return c;
}

BandListen::BandListen()
{
    // Gives the grid a sample rate before prepare is called.
    buildMatchGrid (grid, 48000.0);
}

void BandListen::prepare (double hostRate)
{
    buildMatchGrid (grid, hostRate);
    // The fade lasts floor(0.01 × rate) samples, for example 441 at 44.1 kHz.
    gain.reset ((int) std::floor (fadeSeconds * hostRate));
    gain.setCurrentAndTargetValue (0.0f);
    // With no cached request, the next valid request counts as a new route and finds the filter
    // silent, so it is designed at once.
    cachedIndex = noRequest;
    clearStates();
}

void BandListen::redesign (int type, double frequency, double q) noexcept
{
    cachedType = type;
    cachedFrequency = frequency;
    cachedQ = q;

    if (type == bandPassType)
        coeffs = designBandPass (grid.sampleRate, frequency, q);
    else
        coeffs = designMatchedBiquad (grid, { static_cast<BandType> (type), frequency, 0.0, q });
}

void BandListen::setupBandListen (int request, const BandSettings& sideA, const BandSettings& sideB, int mode) noexcept
{
    if (request < 0 || request > 5)
    {
        glideTo (gain, 0.0f);
        return;
    }

    // request / 3 selects the side: 0 to 2 give side A and 3 to 5 give side B.
    const BandSettings& bands = request / bandsPerSide == 0 ? sideA : sideB;
    int type = bandPassType;
    double frequency = bands.midFreq;
    double q = bands.midQ;

    // request % 3 selects the band. The mid band (1) keeps the band-pass with midFreq and midQ.
    switch (request % bandsPerSide)
    {
        case 0: type = (int) BandType::lowPass;  frequency = bands.lowFreq;  q = butterworthQ; break;
        case 2: type = (int) BandType::highPass; frequency = bands.highFreq; q = butterworthQ; break;
        default: break;
    }

    // Silent means the ramp has reached zero and is no longer moving.
    const bool isSilent = ! gain.isSmoothing() && gain.getCurrentValue() <= 0.0f;

    if (isSilent)
        clearStates();

    // Another band, filter type or decoding while the listen signal sounds: switching the filter under
    // it would click. Fade out on the old filter first; the switch happens once it is silent.
    const bool changesRoute = request != cachedIndex || type != cachedType || mode != cachedMode;
    if (changesRoute && ! isSilent)
    {
        glideTo (gain, 0.0f);
        return;
    }

    // On the same route, a new frequency or Q is designed in place without a fade, and the filter
    // state is kept.
    if (changesRoute || frequency != cachedFrequency || q != cachedQ)
        redesign (type, frequency, q);

    // These are stored only once the route has switched, so during a fade-out processing still
    // decodes the old route.
    cachedIndex = request;
    cachedMode = mode;
    glideTo (gain, 1.0f);
}

void BandListen::processBandListen (const float* dryLeft, const float* dryRight, float* outLeft, float* outRight,
                                    int numSamples) noexcept
{
    const double b0 = coeffs.b0, b1 = coeffs.b1, b2 = coeffs.b2, a1 = coeffs.a1, a2 = coeffs.a2;
    auto filter = [&] (BiquadState& st, double x)
    {
        const double y = b0 * x + st.z1;
        st.z1 = b1 * x - a1 * y + st.z2;
        st.z2 = b2 * x - a2 * y;
        return y;
    };

    const bool isSideB = cachedIndex >= bandsPerSide;

    switch (cachedMode)
    {
        case stereoModeLr:
        {
            // In L/R a side filters its own channel, and the result plays in mono on both outputs.
            const float* in = isSideB ? dryRight : dryLeft;
            for (int i = 0; i < numSamples; ++i)
                outLeft[i] = outRight[i] = (float) filter (states[0], in[i]);
            break;
        }
        case stereoModeMs:
        {
            // In M/S side A hears (l + r) / 2 on both outputs, and side B hears (l - r) / 2 out of
            // phase. With l = 1 and r = 0.5, the inputs are 0.75 and 0.25.
            const double sign = isSideB ? -1.0 : 1.0;
            for (int i = 0; i < numSamples; ++i)
            {
                const double l = dryLeft[i], r = dryRight[i];
                const double y = filter (states[0], (l + sign * r) / 2.0);
                outLeft[i] = (float) y;
                outRight[i] = (float) (sign * y);
            }
            break;
        }
        default:
            // In any other mode each channel runs through its own filter state.
            for (int i = 0; i < numSamples; ++i)
            {
                outLeft[i] = (float) filter (states[0], dryLeft[i]);
                outRight[i] = (float) filter (states[1], dryRight[i]);
            }
            break;
    }
}
} // namespace brisal
