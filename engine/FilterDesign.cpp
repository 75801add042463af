#include "engine/FilterDesign.h"

#include "engine/BandSettings.h"
#include "engine/ParameterLayout.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace brisal
{
namespace
{
constexpr double pi = 3.14159265358979323846;

// Below this the grid's DC point is evaluated, where every prototype is finite.
constexpr double lowestResponseFrequency = 0.001;
constexpr double negligibleTarget = 1.0e-30;
constexpr double highPassLimit = 0.45; // of the sample rate: keeps tan() of the corner finite

// The prototype's denominator written as s² + c·s + b, s normalised to ω0.
struct Denominator
{
    double b = 1.0, c = 1.0;
};

Denominator denominatorOf (const FilterSpec& spec)
{
    const double a = std::pow (10.0, spec.gain / 40.0);
    const double rootA = std::sqrt (a);

    switch (spec.type)
    {
        case BandType::lowShelf:  return { 1.0 / a, 1.0 / (rootA * spec.q) };
        case BandType::highShelf: return { a, rootA / spec.q };
        case BandType::peak:      return { 1.0, 1.0 / (a * spec.q) };
        case BandType::lowPass:   return { 1.0, 1.0 / spec.q };
        case BandType::highPass:  break;
    }
    return { 1.0, 1.0 };
}
} // namespace

std::complex<double> prototypeResponse (const FilterSpec& spec, double frequencyHz)
{
    const double a = std::pow (10.0, spec.gain / 40.0);
    const double rootA = std::sqrt (a);
    const double q = spec.q;
    const std::complex<double> s (0.0, frequencyHz / spec.frequency);
    const auto s2 = s * s;

    switch (spec.type)
    {
        case BandType::lowShelf:
            return a * (s2 + (rootA / q) * s + a) / (a * s2 + (rootA / q) * s + 1.0);
        case BandType::highShelf:
            return a * (a * s2 + (rootA / q) * s + 1.0) / (s2 + (rootA / q) * s + a);
        case BandType::peak:
            return (s2 + (a / q) * s + 1.0) / (s2 + s / (a * q) + 1.0);
        case BandType::lowPass:
            return 1.0 / (s2 + s / q + 1.0);
        case BandType::highPass:
            return s2 / (s2 + s / q + 1.0);
    }
    return 1.0;
}

void buildMatchGrid (MatchGrid& grid, double sampleRate)
{
    grid.sampleRate = sampleRate;
    const double nyquist = sampleRate / 2.0;
    const double topLogPoint = std::min (0.9 * nyquist, 21000.0);

    grid.frequency[0] = 0.0;
    grid.weight[0] = 1.0;

    for (int i = 1; i <= 30; ++i)
    {
        grid.frequency[(size_t) i] = 20.0 * std::pow (topLogPoint / 20.0, (i - 1) / 29.0);
        grid.weight[(size_t) i] = 1.0;
    }

    grid.frequency[31] = nyquist;
    grid.weight[31] = 0.1;

    for (size_t i = 0; i < grid.frequency.size(); ++i)
    {
        const double sine = std::sin (pi * grid.frequency[i] / sampleRate);
        grid.s[i] = sine * sine;
    }
}

BiquadCoeffs designBilinearHighPass (double sampleRate, double frequency, double q)
{
    const double fc = std::min (frequency, highPassLimit * sampleRate);
    const double k = std::tan (pi * fc / sampleRate);
    const double n = 1.0 / (1.0 + k / q + k * k);

    BiquadCoeffs c;
    c.b0 = n;
    c.b1 = -2.0 * n;
    c.b2 = n;
    c.a1 = 2.0 * (k * k - 1.0) * n;
    c.a2 = (1.0 - k / q + k * k) * n;
    return c;
}

BiquadCoeffs designMatchedBiquad (const MatchGrid& grid, const FilterSpec& spec)
{
    const double fs = grid.sampleRate;

    if (spec.type == BandType::highPass)
        return designBilinearHighPass (fs, spec.frequency, spec.q);

    // Poles: the matched-z transform of the prototype's poles.
    const auto [b, c] = denominatorOf (spec);
    const double w0 = 2.0 * pi * spec.frequency;
    const double t = 1.0 / fs;
    const double discriminant = c * c - 4.0 * b;
    double a1 = 0.0, a2 = 0.0;

    if (discriminant < 0.0)
    {
        const double sigma = -(c / 2.0) * w0;
        const double wd = (std::sqrt (-discriminant) / 2.0) * w0;
        a1 = -2.0 * std::exp (sigma * t) * std::cos (wd * t);
        a2 = std::exp (2.0 * sigma * t);
    }
    else
    {
        const double root = std::sqrt (discriminant);
        const double p1 = ((-c - root) / 2.0) * w0;
        const double p2 = ((-c + root) / 2.0) * w0;
        a1 = -(std::exp (p1 * t) + std::exp (p2 * t));
        a2 = std::exp ((p1 + p2) * t);
    }

    // Zeros: fit |B|² = B0·φ0 + B1·φ1 + B2·φ2 to |H|²·|A|² by least squares on the relative error.
    const double aDc = (1.0 + a1 + a2) * (1.0 + a1 + a2);
    const double aNyquist = (1.0 - a1 + a2) * (1.0 - a1 + a2);

    double m[3][3] = {};
    double r[3] = {};

    for (size_t k = 0; k < grid.frequency.size(); ++k)
    {
        const double s = grid.s[k];
        const double phi[3] = { 1.0 - s, s, 4.0 * s * (1.0 - s) };
        const double denominatorPower = aDc * phi[0] + aNyquist * phi[1] - 4.0 * a2 * phi[2];
        const double f = std::max (grid.frequency[k], lowestResponseFrequency);
        const double target = std::norm (prototypeResponse (spec, f)) * denominatorPower;

        if (! (target > negligibleTarget))
            continue;

        const double w = grid.weight[k];
        const double psi[3] = { w * phi[0] / target, w * phi[1] / target, w * phi[2] / target };

        for (int i = 0; i < 3; ++i)
        {
            for (int j = 0; j < 3; ++j)
                m[i][j] += psi[i] * psi[j];
            r[i] += w * psi[i];
        }
    }

    double fit[3] = {};
    const bool solved = solve3x3 (m, r, fit);

    const double u = std::sqrt (std::max (0.0, fit[0]));
    const double v = std::sqrt (std::max (0.0, fit[1]));
    const double wMean = (u + v) / 2.0;
    const double b0 = (wMean + std::sqrt (std::max (0.0, wMean * wMean + fit[2]))) / 2.0;

    if (! solved || ! (b0 > 0.0))
        return {};

    BiquadCoeffs coeffs;
    coeffs.b0 = b0;
    coeffs.b1 = (u - v) / 2.0;
    coeffs.b2 = -fit[2] / (4.0 * b0);
    coeffs.a1 = a1;
    coeffs.a2 = a2;
    return coeffs;
}

bool solve3x3 (const double (&matrix)[3][3], const double (&rhs)[3], double (&x)[3])
{
    double m[3][3];
    double r[3];

    for (int i = 0; i < 3; ++i)
    {
        r[i] = rhs[i];
        for (int j = 0; j < 3; ++j)
            m[i][j] = matrix[i][j];
    }

    for (int col = 0; col < 3; ++col)
    {
        int pivot = col;
        for (int row = col + 1; row < 3; ++row)
            if (std::abs (m[row][col]) > std::abs (m[pivot][col]))
                pivot = row;

        // A NaN pivot fails here too, so no garbage reaches the coefficients.
        if (! (std::abs (m[pivot][col]) >= 1.0e-300))
            return false;

        if (pivot != col)
        {
            std::swap (m[pivot], m[col]);
            std::swap (r[pivot], r[col]);
        }

        for (int row = col + 1; row < 3; ++row)
        {
            const double factor = m[row][col] / m[col][col];
            for (int j = col; j < 3; ++j)
                m[row][j] -= factor * m[col][j];
            r[row] -= factor * r[col];
        }
    }

    for (int row = 2; row >= 0; --row)
    {
        double sum = r[row];
        for (int j = row + 1; j < 3; ++j)
            sum -= m[row][j] * x[j];
        x[row] = sum / m[row][row];
    }

    return std::isfinite (x[0]) && std::isfinite (x[1]) && std::isfinite (x[2]);
}

double effectiveBellQ (double gainDb, double q)
{
    return std::max (0.3, std::pow (10.0, (std::min (std::abs (gainDb), 10.0) - 10.0) / 40.0) * q);
}

double eqResponseDb (const BandSettings& settings, double frequencyHz)
{
    auto termDb = [frequencyHz] (const FilterSpec& spec)
    {
        return 20.0 * std::log10 (std::max (std::abs (prototypeResponse (spec, frequencyHz)), 1.0e-12));
    };

    double db = 0.0;

    // Settings may come from anywhere (the panel too): an index beyond the table counts as its last entry.
    if (settings.hpfIndex >= 1)
    {
        const auto index = std::min ((size_t) settings.hpfIndex, std::size (hpfFrequencies) - 1);
        db += termDb ({ BandType::highPass, (double) hpfFrequencies[index], 0.0, butterworthQ });
    }

    if (settings.lpfIndex >= 1)
    {
        const auto index = std::min ((size_t) settings.lpfIndex, std::size (lpfFrequencies) - 1);
        db += termDb ({ BandType::lowPass, (double) lpfFrequencies[index], 0.0, butterworthQ });
    }

    if (settings.lowGain != 0.0)
        db += termDb ({ BandType::lowShelf, settings.lowFreq, settings.lowGain, shelfQ });

    if (settings.midGain != 0.0)
        db += termDb ({ BandType::peak, settings.midFreq, settings.midGain, effectiveBellQ (settings.midGain, settings.midQ) });

    if (settings.highGain != 0.0)
        db += termDb ({ BandType::highShelf, settings.highFreq, settings.highGain, shelfQ });

    return db;
}
} // namespace brisal
