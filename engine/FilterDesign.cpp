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
// The prototype as N(s) / D(s), each n2·s² + n1·s + n0 with s normalised to ω0: evaluated at s = j·x
// with real arithmetic, and A = 10^(gain / 40) computed once per design rather than once per point.
struct PrototypePolynomials
{
    double n2 = 0.0, n1 = 0.0, n0 = 1.0;
    double d2 = 0.0, d1 = 0.0, d0 = 1.0;

    static PrototypePolynomials of (const FilterSpec& spec)
    {
        const double a = std::pow (10.0, spec.gain / 40.0);
        const double rootA = std::sqrt (a);
        const double q = spec.q;

        switch (spec.type)
        {
            case BandType::lowShelf:  return { a, a * rootA / q, a * a, a, rootA / q, 1.0 };
            case BandType::highShelf: return { a * a, a * rootA / q, a, 1.0, rootA / q, a };
            case BandType::peak:      return { 1.0, a / q, 1.0, 1.0, 1.0 / (a * q), 1.0 };
            case BandType::lowPass:   return { 0.0, 0.0, 1.0, 1.0, 1.0 / q, 1.0 };
            case BandType::highPass:  return { 1.0, 0.0, 0.0, 1.0, 1.0 / q, 1.0 };
        }
        return {};
    }

    double powerAt (double x) const noexcept
    {
        const double x2 = x * x;
        const double nr = n0 - n2 * x2, ni = n1 * x;
        const double dr = d0 - d2 * x2, di = d1 * x;
        return (nr * nr + ni * ni) / (dr * dr + di * di);
    }
};

// The zero fit's weighted system, one row per kept grid point. Solved by Householder QR on columns
// scaled to unit length: the normal equations square the system's condition number, which at high
// processing rates (poles and zeros crowding z = 1) loses the answer entirely.
class WeightedSystem
{
public:
    void addRow (const std::array<double, 3>& row, double rhs) noexcept
    {
        if (rows == matchGridSize)
            return;
        a[(size_t) rows] = row;
        b[(size_t) rows] = rhs;
        ++rows;
    }

    bool solve (double (&x)[3]) noexcept
    {
        if (rows < 3)
            return false;

        double scale[3];
        for (size_t j = 0; j < 3; ++j)
        {
            double sum = 0.0;
            for (int i = 0; i < rows; ++i)
                sum += a[(size_t) i][j] * a[(size_t) i][j];
            scale[j] = std::sqrt (sum);
            if (! (scale[j] > 0.0) || ! std::isfinite (scale[j]))
                return false;
            for (int i = 0; i < rows; ++i)
                a[(size_t) i][j] /= scale[j];
        }

        for (size_t j = 0; j < 3; ++j)
        {
            double norm = 0.0;
            for (auto i = (size_t) j; i < (size_t) rows; ++i)
                norm += a[i][j] * a[i][j];
            norm = std::sqrt (norm);
            if (! (norm > 0.0))
                return false;

            // Reflect column j onto −sign·norm·e_j; v is stored in place of the column below the diagonal.
            const double alpha = a[j][j] > 0.0 ? -norm : norm;
            std::array<double, matchGridSize> v {};
            v[j] = a[j][j] - alpha;
            for (auto i = j + 1; i < (size_t) rows; ++i)
                v[i] = a[i][j];

            double vv = 0.0;
            for (auto i = j; i < (size_t) rows; ++i)
                vv += v[i] * v[i];
            if (! (vv > 0.0))
                return false;

            for (auto col = j; col < 3; ++col)
            {
                double dot = 0.0;
                for (auto i = j; i < (size_t) rows; ++i)
                    dot += v[i] * a[i][col];
                dot *= 2.0 / vv;
                for (auto i = j; i < (size_t) rows; ++i)
                    a[i][col] -= dot * v[i];
            }

            double dot = 0.0;
            for (auto i = j; i < (size_t) rows; ++i)
                dot += v[i] * b[i];
            dot *= 2.0 / vv;
            for (auto i = j; i < (size_t) rows; ++i)
                b[i] -= dot * v[i];
        }

        for (int row = 2; row >= 0; --row)
        {
            const auto r = (size_t) row;
            if (! (std::abs (a[r][r]) >= 1.0e-300))
                return false;
            double sum = b[r];
            for (size_t j = r + 1; j < 3; ++j)
                sum -= a[r][j] * x[j];
            x[r] = sum / a[r][r];
        }

        for (size_t j = 0; j < 3; ++j)
            x[j] /= scale[j];

        return std::isfinite (x[0]) && std::isfinite (x[1]) && std::isfinite (x[2]);
    }

private:
    std::array<std::array<double, 3>, matchGridSize> a {};
    std::array<double, matchGridSize> b {};
    int rows = 0;
};

// The matched design's worst honest misses are about 1.2 dB near Nyquist at 1× rates (a wide cut
// bell at 5.6 kHz) and 0.05 dB of lift there; a fit beyond these bounds has gone wrong and ships
// the bilinear design instead, which never leaves the prototype's range.
constexpr double fitToleranceDb = 2.0;
constexpr double liftToleranceDb = 0.25;
constexpr double checkFloorDb = -80.0; // deep stop-band values differ without mattering

// The check runs on every redesign while a ramp moves, so it compares powers against tolerances
// turned into power ratios once, instead of taking logarithms at every grid point.
double floorPower (double power)
{
    return std::max (power, 1.0e-30);
}

bool missesPrototype (const MatchGrid& grid, const FilterSpec& spec, const BiquadCoeffs& c)
{
    static const double fitRatio = std::pow (10.0, fitToleranceDb / 10.0);
    static const double liftRatio = std::pow (10.0, liftToleranceDb / 10.0);
    static const double checkFloor = std::pow (10.0, checkFloorDb / 10.0);

    const auto prototype = PrototypePolynomials::of (spec);
    const double bDc = (c.b0 + c.b1 + c.b2) * (c.b0 + c.b1 + c.b2);
    const double bNyquist = (c.b0 - c.b1 + c.b2) * (c.b0 - c.b1 + c.b2);
    const double aDc = (1.0 + c.a1 + c.a2) * (1.0 + c.a1 + c.a2);
    const double aNyquist = (1.0 - c.a1 + c.a2) * (1.0 - c.a1 + c.a2);

    double prototypePeak = floorPower (prototype.powerAt (1.0));
    double digitalPeak = 0.0;

    for (size_t k = 0; k < grid.frequency.size(); ++k)
    {
        const double s = grid.s[k];
        const double phi[3] = { 1.0 - s, s, 4.0 * s * (1.0 - s) };
        const double numerator = bDc * phi[0] + bNyquist * phi[1] - 4.0 * c.b0 * c.b2 * phi[2];
        const double denominator = aDc * phi[0] + aNyquist * phi[1] - 4.0 * c.a2 * phi[2];
        const double digital = floorPower (numerator / denominator);
        const double f = std::max (grid.frequency[k], lowestResponseFrequency);
        const double prototypePower = floorPower (prototype.powerAt (f / spec.frequency));

        if (! std::isfinite (digital))
            return true;

        // The last point is Nyquist itself, where a matched design cannot follow the prototype.
        if (k + 1 < grid.frequency.size())
        {
            const double ratio = std::max (digital, checkFloor) / std::max (prototypePower, checkFloor);
            if (ratio > fitRatio || ratio * fitRatio < 1.0)
                return true;
        }

        prototypePeak = std::max (prototypePeak, prototypePower);
        digitalPeak = std::max (digitalPeak, digital);
    }

    return digitalPeak > prototypePeak * liftRatio;
}
} // namespace

std::complex<double> prototypeResponse (const FilterSpec& spec, double frequencyHz)
{
    const auto h = PrototypePolynomials::of (spec);
    const double x = frequencyHz / spec.frequency;
    const std::complex<double> numerator (h.n0 - h.n2 * x * x, h.n1 * x);
    const std::complex<double> denominator (h.d0 - h.d2 * x * x, h.d1 * x);
    return numerator / denominator;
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

    const auto prototype = PrototypePolynomials::of (spec);
    WeightedSystem system;

    for (size_t k = 0; k < grid.frequency.size(); ++k)
    {
        const double s = grid.s[k];
        const double phi[3] = { 1.0 - s, s, 4.0 * s * (1.0 - s) };
        const double denominatorPower = aDc * phi[0] + aNyquist * phi[1] - 4.0 * a2 * phi[2];
        const double f = std::max (grid.frequency[k], lowestResponseFrequency);
        const double target = prototype.powerAt (f / spec.frequency) * denominatorPower;

        if (! (target > negligibleTarget))
            continue;

        const double w = grid.weight[k];
        system.addRow ({ w * phi[0] / target, w * phi[1] / target, w * phi[2] / target }, w);
    }

    double fit[3] = {};
    const bool solved = system.solve (fit);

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

    if (missesPrototype (grid, spec, coeffs))
        return designBilinear (fs, spec);

    return coeffs;
}

BiquadCoeffs designBilinear (double sampleRate, const FilterSpec& spec)
{
    // s / ω0 = (1 / K)·(1 − z⁻¹) / (1 + z⁻¹), prewarped so the corner lands where the prototype has it.
    const double fc = std::min (spec.frequency, highPassLimit * sampleRate);
    const double k = std::tan (pi * fc / sampleRate);
    const auto h = PrototypePolynomials::of (spec);
    const double k2 = k * k;
    const double a0 = h.d2 + h.d1 * k + h.d0 * k2;

    BiquadCoeffs c;
    c.b0 = (h.n2 + h.n1 * k + h.n0 * k2) / a0;
    c.b1 = 2.0 * (h.n0 * k2 - h.n2) / a0;
    c.b2 = (h.n2 - h.n1 * k + h.n0 * k2) / a0;
    c.a1 = 2.0 * (h.d0 * k2 - h.d2) / a0;
    c.a2 = (h.d2 - h.d1 * k + h.d0 * k2) / a0;

    if (! (std::isfinite (c.b0) && std::isfinite (c.b1) && std::isfinite (c.b2) && std::isfinite (c.a1) && std::isfinite (c.a2)))
        return {};

    return c;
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

namespace
{
// The curve's active sections, in the order they are summed.
int activeCurveSpecs (const BandSettings& settings, FilterSpec (&specs)[5])
{
    int count = 0;

    // Settings may come from anywhere (the panel too): an index beyond the table counts as its last entry.
    if (settings.hpfIndex >= 1)
    {
        const auto index = std::min ((size_t) settings.hpfIndex, std::size (hpfFrequencies) - 1);
        specs[count++] = { BandType::highPass, (double) hpfFrequencies[index], 0.0, butterworthQ };
    }

    if (settings.lpfIndex >= 1)
    {
        const auto index = std::min ((size_t) settings.lpfIndex, std::size (lpfFrequencies) - 1);
        specs[count++] = { BandType::lowPass, (double) lpfFrequencies[index], 0.0, butterworthQ };
    }

    if (settings.lowGain != 0.0)
        specs[count++] = { BandType::lowShelf, settings.lowFreq, settings.lowGain, shelfQ };

    if (settings.midGain != 0.0)
        specs[count++] = { BandType::peak, settings.midFreq, settings.midGain, effectiveBellQ (settings.midGain, settings.midQ) };

    if (settings.highGain != 0.0)
        specs[count++] = { BandType::highShelf, settings.highFreq, settings.highGain, shelfQ };

    return count;
}

constexpr double smallestPower = 1.0e-24; // |H| of 1e-12: −240 dB, the floor of every term
} // namespace

double eqResponseDb (const BandSettings& settings, double frequencyHz)
{
    double db = 0.0;
    eqResponseDb (settings, std::span<const double> (&frequencyHz, 1), std::span<double> (&db, 1));
    return db;
}

void eqResponseDb (const BandSettings& settings, std::span<const double> frequencies, std::span<double> db)
{
    FilterSpec specs[5];
    const int count = activeCurveSpecs (settings, specs);

    PrototypePolynomials prototypes[5];
    for (int i = 0; i < count; ++i)
        prototypes[i] = PrototypePolynomials::of (specs[i]);

    for (size_t k = 0; k < frequencies.size() && k < db.size(); ++k)
    {
        double sum = 0.0;
        for (int i = 0; i < count; ++i)
            sum += 10.0 * std::log10 (std::max (prototypes[i].powerAt (frequencies[k] / specs[i].frequency), smallestPower));
        db[k] = sum;
    }
}
} // namespace brisal
