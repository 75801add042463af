// Second-order sections designed from analog prototypes: prototype responses, the fitting grid,
// matched-z biquads with least-squares zeros, the bilinear high-pass and the EQ curve in dB.
#pragma once

#include <array>
#include <complex>
#include <span>

namespace brisal
{
struct BandSettings;

enum class BandType : int
{
    lowShelf = 0,
    highShelf = 1,
    peak = 2,
    lowPass = 3,
    highPass = 4
};

struct FilterSpec
{
    BandType type = BandType::peak;
    double frequency = 1000.0; // Hz, the prototype's corner or centre
    double gain = 0.0;         // dB, shelves and peak only
    double q = 0.7071067811865476;
};

// Normalised so that a0 = 1; the default is the identity section.
struct BiquadCoeffs
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

struct BiquadState
{
    double z1 = 0.0, z2 = 0.0;
};

// Transposed direct form II, the structure every section of the plug-in runs in.
inline double processBiquad (const BiquadCoeffs& c, BiquadState& st, double x) noexcept
{
    const double y = c.b0 * x + st.z1;
    st.z1 = c.b1 * x - c.a1 * y + st.z2;
    st.z2 = c.b2 * x - c.a2 * y;
    return y;
}

inline constexpr int matchGridSize = 32;

struct MatchGrid
{
    double sampleRate = 48000.0;
    std::array<double, matchGridSize> frequency {};
    std::array<double, matchGridSize> s {}; // sin²(π·f / fs), the φ1 basis value at each point
    std::array<double, matchGridSize> weight {};

    // What every design reads at each point and no setting changes, worked out once per rate.
    std::array<double, matchGridSize> phi0 {};              // 1 − s
    std::array<double, matchGridSize> phi2 {};              // 4·s·(1 − s)
    std::array<double, matchGridSize> responseFrequency {}; // where the prototypes are evaluated (never 0 Hz)
};

inline constexpr double butterworthQ = 0.7071067811865476;
inline constexpr double shelfQ = 0.55;

std::complex<double> prototypeResponse (const FilterSpec& spec, double frequencyHz);
void buildMatchGrid (MatchGrid& grid, double sampleRate);
BiquadCoeffs designMatchedBiquad (const MatchGrid& grid, const FilterSpec& spec);
// The same with A = 10^(gain / 40) given, for a caller that redesigns a section whose gain stands still.
BiquadCoeffs designMatchedBiquad (const MatchGrid& grid, const FilterSpec& spec, double amplitude);
double gainAmplitude (double gainDb); // 10^(gain / 40)
BiquadCoeffs designBilinearHighPass (double sampleRate, double frequency, double q);
// The bilinear transform of any prototype, prewarped at its frequency (clamped below Nyquist): the safe
// design a matched fit falls back to when it misses the prototype.
BiquadCoeffs designBilinear (double sampleRate, const FilterSpec& spec);
bool solve3x3 (const double (&m)[3][3], const double (&r)[3], double (&x)[3]);

// The bell narrows as its gain grows and reaches the set Q at 10 dB.
double effectiveBellQ (double gainDb, double q);

namespace detail
{
// The matched design with the fused-multiply-add fit allowed or not (where the processor has it, the
// fit may still hand a design to the plain path); usedFusedFit, when given, says which path fitted.
// For tests that compare the two paths.
BiquadCoeffs designMatchedBiquadWith (const MatchGrid& grid, const FilterSpec& spec, double amplitude, bool mayUseFusedFit,
                                      bool* usedFusedFit);
} // namespace detail

double eqResponseDb (const BandSettings& settings, double frequencyHz);
// The same curve at many frequencies: the active prototypes are set up once for all of them.
void eqResponseDb (const BandSettings& settings, std::span<const double> frequencies, std::span<double> db);
// The same curve as power gains, 10^(dB / 10), without a logarithm per point.
void eqResponsePower (const BandSettings& settings, std::span<const double> frequencies, std::span<double> power);
} // namespace brisal
