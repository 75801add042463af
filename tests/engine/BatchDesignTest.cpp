// Designs made four at a time against the single design, over rates from 44.1 kHz to 1.536 MHz,
// every matched type, gains and Qs across their ranges: the same sections to rounding, and the same
// choice of the bilinear design where the fit would miss.
#include "engine/BatchDesign.h"
#include "engine/StereoBiquads.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <vector>

namespace
{
using namespace brisal;

double responseDb (const BiquadCoeffs& c, double frequency, double rate)
{
    const auto z = std::polar (1.0, -2.0 * 3.14159265358979323846 * frequency / rate);
    return 20.0 * std::log10 (std::abs ((c.b0 + c.b1 * z + c.b2 * z * z) / (1.0 + c.a1 * z + c.a2 * z * z)));
}

// Every second request gives its frequency as a logarithm, as the EQ engine's ramps do.
std::vector<DesignRequest> requestsCoveringTheRanges()
{
    std::vector<DesignRequest> requests;
    for (const auto type : { BandType::lowShelf, BandType::highShelf, BandType::peak, BandType::lowPass, BandType::highPass })
        for (int step = 0; step < 30; ++step)
        {
            const double frequency = 20.0 * std::pow (1000.0, step / 29.0);
            for (const double gain : { -18.0, -12.0, -6.0, -1.0, 0.0, 1.0, 6.0, 12.0, 18.0 })
                for (const double q : { 0.3, 0.7071067811865476, 1.0, 2.0, 4.0 })
                {
                    const bool hasGain = type != BandType::lowPass && type != BandType::highPass;
                    const bool isBell = type == BandType::peak;
                    if ((! hasGain && gain != 0.0) || (! isBell && q != 0.3))
                        continue;
                    const double sectionQ = isBell ? effectiveBellQ (gain, q) : hasGain ? shelfQ : butterworthQ;
                    if (requests.size() % 2 == 0)
                        requests.push_back ({ { type, frequency, gain, sectionQ }, gainAmplitude (gain) });
                    else
                        requests.push_back ({ { type, 0.0, gain, sectionQ }, gainAmplitude (gain), true, std::log (frequency) });
                }
        }
    return requests;
}
} // namespace

TEST (BatchDesign, MatchesTheSingleDesignAtEveryRate)
{
    const auto requests = requestsCoveringTheRanges();
    int lanesTookBilinear = 0;

    for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0, 384000.0, 768000.0, 1536000.0 })
    {
        MatchGrid grid;
        buildMatchGrid (grid, rate);

        std::vector<BiquadCoeffs> batched (requests.size());
        designMatchedBiquads (grid, requests.data(), batched.data(), (int) requests.size());

        // The same requests in a scattered order, so that the lanes of most batches hold different types.
        std::vector<DesignRequest> scattered;
        for (size_t j = 0; j < requests.size(); ++j)
            scattered.push_back (requests[(j * 7919) % requests.size()]);
        std::vector<BiquadCoeffs> scatteredResults (requests.size());
        designMatchedBiquads (grid, scattered.data(), scatteredResults.data(), (int) scattered.size());
        for (size_t j = 0; j < requests.size(); ++j)
        {
            const auto& c = scatteredResults[j];
            const auto& expected = batched[(j * 7919) % requests.size()];
            EXPECT_NEAR (c.b0, expected.b0, 1.0e-12 * std::abs (expected.b0) + 1.0e-15) << rate << " Hz, scattered " << j;
            EXPECT_NEAR (c.a1, expected.a1, 1.0e-12 * std::abs (expected.a1) + 1.0e-15) << rate << " Hz, scattered " << j;
        }

        int inLanes = 0, bilinear = 0;
        double worstDb = 0.0;
        for (size_t i = 0; i < requests.size(); ++i)
        {
            auto r = requests[i];
            if (r.fromLogFrequency)
                r = { { r.spec.type, std::exp (r.logFrequency), r.spec.gain, r.spec.q }, r.amplitude };
            const auto single = designMatchedBiquad (grid, r.spec, r.amplitude);
            const auto fallback = designBilinear (rate, r.spec);
            const bool tookBilinear = r.spec.type != BandType::highPass && single.b0 == fallback.b0 && single.a1 == fallback.a1;
            bilinear += tookBilinear ? 1 : 0;

           #if BRISAL_HAS_FUSED_CASCADE
            if (detail::hasFusedMultiplyAdd && r.spec.type != BandType::highPass)
            {
                BiquadCoeffs lane;
                bool done = false;
                detail::designFourFused (grid, &requests[i], 1, &lane, &done);
                inLanes += done ? 1 : 0;

                // The poles are the single design's to rounding (the lanes have exponentials and
                // cosines of their own).
                if (done && ! tookBilinear)
                {
                    EXPECT_NEAR (lane.a1, single.a1, 1.0e-14 * std::max (1.0, std::abs (single.a1))) << rate << " Hz";
                    EXPECT_NEAR (lane.a2, single.a2, 1.0e-14 * std::max (1.0, std::abs (single.a2))) << rate << " Hz";
                }
                lanesTookBilinear += done && tookBilinear ? 1 : 0;
            }
           #endif

            double deviation = 0.0;
            for (int k = 0; k < 200; ++k)
            {
                const double f = 10.0 * std::pow (2200.0, k / 200.0);
                if (f >= 0.49 * rate)
                    break;
                deviation = std::max (deviation, std::abs (responseDb (single, f, rate) - responseDb (batched[i], f, rate)));
            }
            worstDb = std::max (worstDb, deviation);
            EXPECT_LT (deviation, 1.0e-6) << rate << " Hz, type " << (int) r.spec.type << ", " << r.spec.frequency << " Hz, "
                                          << r.spec.gain << " dB, Q " << r.spec.q;
        }
        std::printf ("%9.0f Hz: %zu designs, %d answered in the lanes, %d bilinear, worst deviation %.3g dB\n", rate,
                     requests.size(), inLanes, bilinear, worstDb);
    }

   #if BRISAL_HAS_FUSED_CASCADE
    // The table reaches the lanes' own choice of the bilinear design, not only the single design's.
    if (detail::hasFusedMultiplyAdd)
    {
        EXPECT_GT (lanesTookBilinear, 0);
    }
   #endif
}
