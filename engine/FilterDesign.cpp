#include "engine/FilterDesign.h"

#include "engine/BandSettings.h"
#include "engine/MatchedFit.h"
#include "engine/ParameterLayout.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace brisal
{
namespace
{
constexpr double pi = 3.14159265358979323846;

// Below this the grid's DC point is evaluated, where every prototype is finite.
constexpr double lowestResponseFrequency = 0.001;
constexpr double highPassLimit = 0.45; // of the sample rate: keeps tan() of the corner finite

// The prototype's denominator written as s² + c·s + b, s normalised to ω0; a is 10^(gain / 40).
struct Denominator
{
    double b = 1.0, c = 1.0;
};

Denominator denominatorOf (const FilterSpec& spec, double a)
{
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

double shelfAmplitude (const FilterSpec& spec)
{
    return gainAmplitude (spec.gain);
}

// The prototype as N(s) / D(s), each n2·s² + n1·s + n0 with s normalised to ω0: evaluated at s = j·x
// with real arithmetic, and A = 10^(gain / 40) computed once per design rather than once per point.
struct PrototypePolynomials
{
    double n2 = 0.0, n1 = 0.0, n0 = 1.0;
    double d2 = 0.0, d1 = 0.0, d0 = 1.0;

    static PrototypePolynomials of (const FilterSpec& spec) { return of (spec, shelfAmplitude (spec)); }

    static PrototypePolynomials of (const FilterSpec& spec, double a)
    {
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

// Two grid points at a time: every design runs its loops over the grid while a ramp moves. Each lane
// computes what the scalar expression would, operation for operation.
struct PointPair
{
#if defined(__SSE2__)
    __m128d v;

    static PointPair load (const double* p) noexcept { return { _mm_loadu_pd (p) }; }
    static PointPair broadcast (double x) noexcept { return { _mm_set1_pd (x) }; }
    void store (double* p) const noexcept { _mm_storeu_pd (p, v); }
    double sum() const noexcept { return _mm_cvtsd_f64 (v) + _mm_cvtsd_f64 (_mm_unpackhi_pd (v, v)); }

    friend PointPair operator+ (PointPair a, PointPair b) noexcept { return { _mm_add_pd (a.v, b.v) }; }
    friend PointPair operator- (PointPair a, PointPair b) noexcept { return { _mm_sub_pd (a.v, b.v) }; }
    friend PointPair operator* (PointPair a, PointPair b) noexcept { return { _mm_mul_pd (a.v, b.v) }; }
    friend PointPair operator/ (PointPair a, PointPair b) noexcept { return { _mm_div_pd (a.v, b.v) }; }
    // std::max (a, b) in each lane: b only where a < b, so a NaN in a comes through.
    friend PointPair maxOf (PointPair a, PointPair b) noexcept { return { _mm_max_pd (b.v, a.v) }; }

    // Lanes where a > b (false for NaN), as a mask.
    friend PointPair whereGreater (PointPair a, PointPair b) noexcept { return { _mm_cmpgt_pd (a.v, b.v) }; }
    // Lanes where a <= b fails (true for NaN), as a mask.
    friend PointPair whereNotAtMost (PointPair a, PointPair b) noexcept { return { _mm_cmpnle_pd (a.v, b.v) }; }
    // Lanes where a > b fails (true for NaN), as a mask.
    friend PointPair whereNotGreater (PointPair a, PointPair b) noexcept { return { _mm_cmpngt_pd (a.v, b.v) }; }
    friend PointPair orMask (PointPair a, PointPair b) noexcept { return { _mm_or_pd (a.v, b.v) }; }
    // This value where the mask is set, 0 elsewhere.
    PointPair keptWhere (PointPair mask) const noexcept { return { _mm_and_pd (mask.v, v) }; }
    static int countOf (PointPair mask) noexcept
    {
        const int bits = _mm_movemask_pd (mask.v);
        return (bits & 1) + (bits >> 1);
    }
#else
    double v[2];

    static PointPair load (const double* p) noexcept { return { { p[0], p[1] } }; }
    static PointPair broadcast (double x) noexcept { return { { x, x } }; }
    void store (double* p) const noexcept { p[0] = v[0], p[1] = v[1]; }
    double sum() const noexcept { return v[0] + v[1]; }

    friend PointPair operator+ (PointPair a, PointPair b) noexcept { return { { a.v[0] + b.v[0], a.v[1] + b.v[1] } }; }
    friend PointPair operator- (PointPair a, PointPair b) noexcept { return { { a.v[0] - b.v[0], a.v[1] - b.v[1] } }; }
    friend PointPair operator* (PointPair a, PointPair b) noexcept { return { { a.v[0] * b.v[0], a.v[1] * b.v[1] } }; }
    friend PointPair operator/ (PointPair a, PointPair b) noexcept { return { { a.v[0] / b.v[0], a.v[1] / b.v[1] } }; }
    friend PointPair maxOf (PointPair a, PointPair b) noexcept { return { { std::max (a.v[0], b.v[0]), std::max (a.v[1], b.v[1]) } }; }

    // Masks hold 1 or 0 here.
    friend PointPair whereGreater (PointPair a, PointPair b) noexcept
    {
        return { { a.v[0] > b.v[0] ? 1.0 : 0.0, a.v[1] > b.v[1] ? 1.0 : 0.0 } };
    }
    friend PointPair whereNotAtMost (PointPair a, PointPair b) noexcept
    {
        return { { ! (a.v[0] <= b.v[0]) ? 1.0 : 0.0, ! (a.v[1] <= b.v[1]) ? 1.0 : 0.0 } };
    }
    friend PointPair whereNotGreater (PointPair a, PointPair b) noexcept
    {
        return { { ! (a.v[0] > b.v[0]) ? 1.0 : 0.0, ! (a.v[1] > b.v[1]) ? 1.0 : 0.0 } };
    }
    friend PointPair orMask (PointPair a, PointPair b) noexcept
    {
        return { { a.v[0] != 0.0 || b.v[0] != 0.0 ? 1.0 : 0.0, a.v[1] != 0.0 || b.v[1] != 0.0 ? 1.0 : 0.0 } };
    }
    PointPair keptWhere (PointPair mask) const noexcept
    {
        return { { mask.v[0] != 0.0 ? v[0] : 0.0, mask.v[1] != 0.0 ? v[1] : 0.0 } };
    }
    static int countOf (PointPair mask) noexcept { return (mask.v[0] != 0.0 ? 1 : 0) + (mask.v[1] != 0.0 ? 1 : 0); }
#endif
};

// The zero fit's weighted system, one row per grid point (a point the fit leaves out is a row of zeros,
// which changes nothing). Solved by Householder QR on columns scaled to unit length: the normal
// equations square the system's condition number, which at high processing rates (poles and zeros
// crowding z = 1) loses the answer entirely.
// A reflector v differs from its column in one row only, so what a reflection needs (v·v and v times
// each later column) follows from the sums of that column times the others: one pass down the grid
// applies a reflection and gathers the sums for the next, three passes in all.
struct WeightedSystem
{
    // The column lengths and the sums of column 0 times the others, gathered as the rows come in, in
    // two sets (even and odd pairs of rows) so that the additions of one pair need not wait for those
    // of the last. Every pass down the grid keeps its sums so.
    struct FirstSums
    {
        PointPair s00, s11, s22, s01, s02, s0b;
    };

    double column[3][matchGridSize];
    double rhs[matchGridSize];
    int keptRows = 0;
    double residualSquares = std::numeric_limits<double>::infinity(); // of the weighted fit, once solved

    static FirstSums noSums() noexcept
    {
        const auto zero = PointPair::broadcast (0.0);
        return { zero, zero, zero, zero, zero, zero };
    }

    // Rows i and i + 1.
    void setRows (size_t i, PointPair a0, PointPair a1, PointPair a2, PointPair b, FirstSums& t) noexcept
    {
        a0.store (&column[0][i]);
        a1.store (&column[1][i]);
        a2.store (&column[2][i]);
        b.store (&rhs[i]);
        t.s00 = t.s00 + a0 * a0;
        t.s11 = t.s11 + a1 * a1;
        t.s22 = t.s22 + a2 * a2;
        t.s01 = t.s01 + a0 * a1;
        t.s02 = t.s02 + a0 * a2;
        t.s0b = t.s0b + a0 * b;
    }

    bool solve (const FirstSums& even, const FirstSums& odd, double (&x)[3]) noexcept
    {
        if (keptRows < 3)
            return false;

        constexpr size_t n = matchGridSize;
        const auto zero = PointPair::broadcast (0.0);
        const double secondLaneOnly[2] = { 0.0, 1.0 };
        const auto secondLane = whereGreater (PointPair::load (secondLaneOnly), zero);

        const auto s01 = even.s01 + odd.s01, s02 = even.s02 + odd.s02, s0b = even.s0b + odd.s0b;

        const double squares[3] = { (even.s00 + odd.s00).sum(), (even.s11 + odd.s11).sum(), (even.s22 + odd.s22).sum() };
        double scale[3], inverse[3];
        for (size_t j = 0; j < 3; ++j)
        {
            scale[j] = std::sqrt (squares[j]);
            if (! (scale[j] > 0.0) || ! std::isfinite (scale[j]))
                return false;
            inverse[j] = 1.0 / scale[j];
        }

        double r[3][3] = {}; // R, upper triangle

        // Reflection 0, applied to the scaled columns in pass 2.
        const double norm0 = scale[0] * inverse[0]; // the scaled column's length: 1 but for rounding
        const double g00 = norm0 * norm0;
        const double a00 = column[0][0] * inverse[0];
        if (! (norm0 > 0.0))
            return false;
        const double alpha0 = a00 > 0.0 ? -norm0 : norm0;
        const double vv0 = 2.0 * (g00 + norm0 * std::abs (a00));
        if (! (vv0 > 0.0))
            return false;
        r[0][0] = alpha0;
        const auto f0 = 2.0 / vv0;
        const auto d01 = PointPair::broadcast ((s01.sum() * inverse[0] * inverse[1] - alpha0 * column[1][0] * inverse[1]) * f0);
        const auto d02 = PointPair::broadcast ((s02.sum() * inverse[0] * inverse[2] - alpha0 * column[2][0] * inverse[2]) * f0);
        const auto d0b = PointPair::broadcast ((s0b.sum() * inverse[0] - alpha0 * rhs[0]) * f0);
        const auto scale0 = PointPair::broadcast (inverse[0]), scale1 = PointPair::broadcast (inverse[1]);
        const auto scale2 = PointPair::broadcast (inverse[2]);

        // Pass 2: reflection 0, and the sums of column 1 (from row 1 down) times the later columns.
        struct SecondSums
        {
            PointPair s11, s12, s1b;
        };
        SecondSums evenPairs { zero, zero, zero }, oddPairs = evenPairs;
        auto reflectFirst = [&] (size_t i, SecondSums& t) noexcept
        {
            auto v = PointPair::load (&column[0][i]) * scale0;
            if (i == 0)
            {
                const double first[2] = { alpha0, 0.0 };
                v = v - PointPair::load (first);
            }
            const auto a1 = PointPair::load (&column[1][i]) * scale1 - d01 * v;
            const auto a2 = PointPair::load (&column[2][i]) * scale2 - d02 * v;
            const auto b = PointPair::load (&rhs[i]) - d0b * v;
            a1.store (&column[1][i]);
            a2.store (&column[2][i]);
            b.store (&rhs[i]);

            const auto a1Below = i == 0 ? a1.keptWhere (secondLane) : a1;
            t.s11 = t.s11 + a1Below * a1Below;
            t.s12 = t.s12 + a1Below * a2;
            t.s1b = t.s1b + a1Below * b;
        };
        for (size_t i = 0; i < n; i += 4)
        {
            reflectFirst (i, evenPairs);
            reflectFirst (i + 2, oddPairs);
        }
        r[0][1] = column[1][0];
        r[0][2] = column[2][0];

        // Reflection 1.
        const double g11 = (evenPairs.s11 + oddPairs.s11).sum();
        const double a11 = column[1][1];
        const double norm1 = std::sqrt (g11);
        if (! (norm1 > 0.0))
            return false;
        const double alpha1 = a11 > 0.0 ? -norm1 : norm1;
        const double vv1 = 2.0 * (g11 + norm1 * std::abs (a11));
        if (! (vv1 > 0.0))
            return false;
        r[1][1] = alpha1;
        const auto f1 = 2.0 / vv1;
        const auto d12 = PointPair::broadcast (((evenPairs.s12 + oddPairs.s12).sum() - alpha1 * column[2][1]) * f1);
        const auto d1b = PointPair::broadcast (((evenPairs.s1b + oddPairs.s1b).sum() - alpha1 * rhs[1]) * f1);

        // Pass 3: reflection 1 (its reflector is 0 in row 0), and the sums of column 2 from row 2 down.
        {
            const double first[2] = { 0.0, a11 - alpha1 };
            const auto v = PointPair::load (first);
            (PointPair::load (&column[2][0]) - d12 * v).store (&column[2][0]);
            (PointPair::load (&rhs[0]) - d1b * v).store (&rhs[0]);
        }
        PointPair s22[2] = { zero, zero }, s2b[2] = { zero, zero }, sbb[2] = { zero, zero };
        for (size_t i = 2; i < n; i += 2)
        {
            const auto v = PointPair::load (&column[1][i]);
            const auto a2 = PointPair::load (&column[2][i]) - d12 * v;
            const auto b = PointPair::load (&rhs[i]) - d1b * v;
            a2.store (&column[2][i]);
            b.store (&rhs[i]);
            const size_t t = (i / 2) % 2;
            s22[t] = s22[t] + a2 * a2;
            s2b[t] = s2b[t] + a2 * b;
            sbb[t] = sbb[t] + b * b;
        }
        r[1][2] = column[2][1];

        // Reflection 2: only its effect on the right-hand side's row 2 is still needed.
        const double g22 = (s22[0] + s22[1]).sum();
        const double a22 = column[2][2];
        const double norm2 = std::sqrt (g22);
        if (! (norm2 > 0.0))
            return false;
        const double alpha2 = a22 > 0.0 ? -norm2 : norm2;
        const double vv2 = 2.0 * (g22 + norm2 * std::abs (a22));
        if (! (vv2 > 0.0))
            return false;
        r[2][2] = alpha2;
        const double b2 = rhs[2] - ((s2b[0] + s2b[1]).sum() - alpha2 * rhs[2]) * (2.0 / vv2) * (a22 - alpha2);

        // Reflection 2 keeps the length of rows 2 and below: what is not row 2 now is the residual.
        residualSquares = (sbb[0] + sbb[1]).sum() - b2 * b2;

        const double y[3] = { rhs[0], rhs[1], b2 };
        for (int row = 2; row >= 0; --row)
        {
            const auto i = (size_t) row;
            if (! (std::abs (r[i][i]) >= 1.0e-300))
                return false;
            double sum = y[i];
            for (size_t j = i + 1; j < 3; ++j)
                sum -= r[i][j] * x[j];
            x[i] = sum / r[i][i];
        }

        for (size_t j = 0; j < 3; ++j)
            x[j] *= inverse[j];

        return std::isfinite (x[0]) && std::isfinite (x[1]) && std::isfinite (x[2]);
    }
};

// The matched design's worst honest misses are about 1.2 dB near Nyquist at 1× rates (a wide cut
// bell at 5.6 kHz) and 0.05 dB of lift there; a fit beyond these bounds has gone wrong and ships
// the bilinear design instead, which never leaves the prototype's range.
constexpr double fitToleranceDb = 2.0;
constexpr double liftToleranceDb = 0.25;
constexpr double checkFloorDb = -80.0; // deep stop-band values differ without mattering

// The check runs on every redesign while a ramp moves, so it compares powers against tolerances
// turned into power ratios once, instead of taking logarithms or dividing at every grid point.
const detail::FitTolerances tolerances = detail::matchedFitTolerances();
const double fitRatio = tolerances.fit;
const double liftRatio = tolerances.lift;
const double checkFloor = tolerances.floor;

double floorPower (double power)
{
    return std::max (power, 1.0e-30);
}

// What the fit worked out at each grid point and the check reads again.
struct GridPowers
{
    double prototype[matchGridSize]; // |H|², the prototype's power
    double poles[matchGridSize];     // |A|², the matched poles' power
    double prototypePeak = 0.0;      // the largest |H|² on the grid or at the prototype's frequency
};

// The prototype's polynomials for two points at once: |N(jx)|² and |D(jx)|² apart.
struct PrototypePair
{
    PointPair n2, n1, n0, d2, d1, d0, inverseFrequency;

    PrototypePair (const PrototypePolynomials& h, double frequency)
        : n2 (PointPair::broadcast (h.n2)), n1 (PointPair::broadcast (h.n1)), n0 (PointPair::broadcast (h.n0)),
          d2 (PointPair::broadcast (h.d2)), d1 (PointPair::broadcast (h.d1)), d0 (PointPair::broadcast (h.d0)),
          inverseFrequency (PointPair::broadcast (1.0 / frequency))
    {
    }

    void powersAt (PointPair frequency, PointPair& numerator, PointPair& denominator) const noexcept
    {
        const auto x = frequency * inverseFrequency;
        const auto x2 = x * x;
        const auto nr = n0 - n2 * x2, ni = n1 * x;
        const auto dr = d0 - d2 * x2, di = d1 * x;
        numerator = nr * nr + ni * ni;
        denominator = dr * dr + di * di;
    }
};

// Whether the fitted section strays from the prototype by more than the fit tolerance below Nyquist,
// lifts above the prototype's peak by more than the lift tolerance, or is not finite. With the
// digital power |B|²/|A|² and |A|² > 0, each comparison is made multiplied through by |A|², so the
// check needs no division.
bool missesPrototype (const MatchGrid& grid, const GridPowers& powers, const BiquadCoeffs& c)
{
    const auto bDc = PointPair::broadcast ((c.b0 + c.b1 + c.b2) * (c.b0 + c.b1 + c.b2));
    const auto bNyquist = PointPair::broadcast ((c.b0 - c.b1 + c.b2) * (c.b0 - c.b1 + c.b2));
    const auto bCross = PointPair::broadcast (4.0 * c.b0 * c.b2);
    const auto zero = PointPair::broadcast (0.0);
    const auto floor = PointPair::broadcast (checkFloor);
    const auto fit = PointPair::broadcast (fitRatio);
    const auto largest = PointPair::broadcast (std::numeric_limits<double>::max());
    const auto liftLimit = PointPair::broadcast (powers.prototypePeak * liftRatio);
    const auto fitFloor = floor * fit;
    auto misses = zero;

    // The last point is Nyquist itself, where a matched design cannot follow the prototype: only its
    // lift counts there.
    const double testedLanes[2] = { 1.0, 0.0 };
    const auto lastPairTested = whereGreater (PointPair::load (testedLanes), zero);

    for (size_t k = 0; k < (size_t) matchGridSize; k += 2)
    {
        const auto zeros = bDc * PointPair::load (&grid.phi0[k]) + bNyquist * PointPair::load (&grid.s[k])
                         - bCross * PointPair::load (&grid.phi2[k]);
        const auto poles = PointPair::load (&powers.poles[k]);
        const auto p = maxOf (PointPair::load (&powers.prototype[k]), floor);

        // max(digital, floor) against p: above it by the fit ratio, or below it (where p itself stands
        // clear of the floor).
        auto beyondFit = orMask (whereGreater (zeros, fit * p * poles),
                                 whereGreater (p * poles, zeros * fit).keptWhere (whereGreater (p, fitFloor)));
        if (k + 2 == (size_t) matchGridSize)
            beyondFit = beyondFit.keptWhere (lastPairTested);

        const auto lifted = whereGreater (zeros, liftLimit * poles);
        const auto notFinite = orMask (whereNotGreater (poles, zero), whereNotAtMost (zeros, largest));
        misses = orMask (misses, orMask (orMask (beyondFit, lifted), notFinite));
    }

    return PointPair::countOf (misses) > 0;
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
        grid.phi0[i] = 1.0 - grid.s[i];
        grid.phi2[i] = 4.0 * grid.s[i] * (1.0 - grid.s[i]);
        grid.responseFrequency[i] = std::max (grid.frequency[i], lowestResponseFrequency);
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

double gainAmplitude (double gainDb)
{
    return std::pow (10.0, gainDb / 40.0);
}

BiquadCoeffs designMatchedBiquad (const MatchGrid& grid, const FilterSpec& spec)
{
    if (spec.type == BandType::highPass)
        return designBilinearHighPass (grid.sampleRate, spec.frequency, spec.q);
    return designMatchedBiquad (grid, spec, shelfAmplitude (spec));
}

BiquadCoeffs designMatchedBiquad (const MatchGrid& grid, const FilterSpec& spec, double amplitude)
{
    return detail::designMatchedBiquadWith (grid, spec, amplitude, true, nullptr);
}

BiquadCoeffs detail::designMatchedBiquadWith (const MatchGrid& grid, const FilterSpec& spec, double amplitude,
                                              bool mayUseFusedFit, bool* usedFusedFit)
{
    const double fs = grid.sampleRate;
    if (usedFusedFit != nullptr)
        *usedFusedFit = false;

    if (spec.type == BandType::highPass)
        return designBilinearHighPass (fs, spec.frequency, spec.q);

    // Poles: the matched-z transform of the prototype's poles.
    const auto [b, c] = denominatorOf (spec, amplitude);
    const double w0 = 2.0 * pi * spec.frequency;
    const double t = 1.0 / fs;
    const double discriminant = c * c - 4.0 * b;
    double a1 = 0.0, a2 = 0.0;

    if (discriminant < 0.0)
    {
        const double sigma = -(c / 2.0) * w0;
        const double wd = (std::sqrt (-discriminant) / 2.0) * w0;
        const double decay = std::exp (sigma * t);
        a1 = -2.0 * decay * std::cos (wd * t);
        a2 = decay * decay; // e^(2σT)
    }
    else
    {
        const double root = std::sqrt (discriminant);
        const double p1 = ((-c - root) / 2.0) * w0;
        const double p2 = ((-c + root) / 2.0) * w0;
        const double e1 = std::exp (p1 * t), e2 = std::exp (p2 * t);
        a1 = -(e1 + e2);
        a2 = e1 * e2; // e^((p1 + p2)·T)
    }

    // Zeros: fit |B|² = B0·φ0 + B1·φ1 + B2·φ2 to |H|²·|A|² by least squares on the relative error.
    const double aDc = (1.0 + a1 + a2) * (1.0 + a1 + a2);
    const double aNyquist = (1.0 - a1 + a2) * (1.0 - a1 + a2);
    const double aCross = 4.0 * a2;

    const auto prototype = PrototypePolynomials::of (spec, amplitude);
    double fit[3] = {};
    double residualSquares = std::numeric_limits<double>::infinity();
    int keptRows = 0;
    bool solved = false;

#if BRISAL_HAS_FUSED_CASCADE
    detail::FusedGridValues fusedValues;
    bool isFused = false;
    if (mayUseFusedFit && detail::hasFusedMultiplyAdd)
    {
        const detail::ZeroFitSetup setup { prototype.n2, prototype.n1, prototype.n0, prototype.d2, prototype.d1, prototype.d0,
                                           1.0 / spec.frequency, aDc, aNyquist, aCross };
        detail::ZeroFit zeroFit;
        isFused = detail::fitZerosFused (grid, setup, fusedValues, zeroFit);
        if (isFused)
        {
            std::copy (std::begin (zeroFit.x), std::end (zeroFit.x), std::begin (fit));
            residualSquares = zeroFit.residualSquares;
            keptRows = matchGridSize;
            solved = true;
        }
    }
#else
    (void) mayUseFusedFit;
    constexpr bool isFused = false;
#endif

    GridPowers powers;
    if (! isFused)
    {
        const PrototypePair prototypePair (prototype, spec.frequency);
        const auto poleDc = PointPair::broadcast (aDc), poleNyquist = PointPair::broadcast (aNyquist);
        const auto poleCross = PointPair::broadcast (aCross);
        const auto negligible = PointPair::broadcast (negligibleTarget);
        auto prototypePeak = PointPair::broadcast (floorPower (prototype.powerAt (1.0)));
        WeightedSystem system;

        auto fitPair = [&] (size_t k, WeightedSystem::FirstSums& sums) noexcept
        {
            const auto phi0 = PointPair::load (&grid.phi0[k]), phi1 = PointPair::load (&grid.s[k]);
            const auto phi2 = PointPair::load (&grid.phi2[k]);
            const auto polePower = poleDc * phi0 + poleNyquist * phi1 - poleCross * phi2;
            PointPair numerator, denominator;
            prototypePair.powersAt (PointPair::load (&grid.responseFrequency[k]), numerator, denominator);

            // With |H|² = N / D the target is N·|A|² / D; one reciprocal gives both |H|² and 1 / target.
            const auto scaledTarget = numerator * polePower; // target · D
            const auto reciprocal = PointPair::broadcast (1.0) / (scaledTarget * denominator);
            const auto prototypePower = numerator * scaledTarget * reciprocal;
            prototypePower.store (&powers.prototype[k]);
            polePower.store (&powers.poles[k]);
            prototypePeak = maxOf (prototypePeak, maxOf (prototypePower, PointPair::broadcast (1.0e-30)));

            // Points where the target vanishes (or is not a number) stay out of the fit as rows of zeros.
            const auto isKept = whereGreater (scaledTarget, negligible * denominator);
            const auto w = PointPair::load (&grid.weight[k]);
            const auto rowScale = (w * denominator * denominator * reciprocal).keptWhere (isKept);
            system.setRows (k, rowScale * phi0, rowScale * phi1, rowScale * phi2, w.keptWhere (isKept), sums);
            keptRows += PointPair::countOf (isKept);
        };

        auto even = WeightedSystem::noSums(), odd = even;
        for (size_t k = 0; k < (size_t) matchGridSize; k += 4)
        {
            fitPair (k, even);
            fitPair (k + 2, odd);
        }
        system.keptRows = keptRows;
        {
            double peaks[2];
            prototypePeak.store (peaks);
            powers.prototypePeak = std::max (peaks[0], peaks[1]);
        }

        solved = system.solve (even, odd, fit);
        residualSquares = system.residualSquares;
    }

    if (usedFusedFit != nullptr)
        *usedFusedFit = isFused;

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

    // The weighted residual at a point is w·(|B|²/target − 1). When the zeros factor exactly (nothing
    // clamped above), every point is in the fit and the residual's length is below this bound, each
    // point lies within 0.4 % of the prototype's power (4 % at Nyquist, weighted a tenth): far inside
    // both tolerances, so the check could only agree and is left out.
    constexpr double provenResidual = 0.004;
    const bool factorsExactly = fit[0] >= 0.0 && fit[1] >= 0.0 && wMean * wMean + fit[2] >= 0.0;
    const bool isProvenInside = factorsExactly && keptRows == matchGridSize && residualSquares < provenResidual * provenResidual;

    if (! isProvenInside)
    {
#if BRISAL_HAS_FUSED_CASCADE
        const bool misses = isFused ? detail::missesPrototypeFused (grid, fusedValues, floorPower (prototype.powerAt (1.0)), coeffs,
                                                                    { fitRatio, liftRatio, checkFloor })
                                    : missesPrototype (grid, powers, coeffs);
#else
        const bool misses = missesPrototype (grid, powers, coeffs);
#endif
        if (misses)
            return designBilinear (fs, spec);
    }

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

// Built twice, for the baseline and for AVX (four points per instruction, no fused operations, so the
// same roundings), and chosen when the program loads.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && ! defined(__SANITIZE_ADDRESS__)
__attribute__ ((target_clones ("avx", "default")))
#endif
void eqResponsePower (const BandSettings& settings, std::span<const double> frequencies, std::span<double> power)
{
    FilterSpec specs[5];
    const int count = activeCurveSpecs (settings, specs);

    PrototypePolynomials prototypes[5];
    double inverseFrequency[5];
    for (int i = 0; i < count; ++i)
    {
        prototypes[i] = PrototypePolynomials::of (specs[i]);
        inverseFrequency[i] = 1.0 / specs[i].frequency;
    }

    // The product of the sections' powers is the product of their numerators over the product of their
    // denominators: one division per point instead of one per section. A term can only be raised to the
    // floor where its numerator is below floor x denominator; such a point, or one whose products leave
    // the normal range, takes the quotients one by one.
    constexpr size_t block = 64;
    const size_t points = std::min (frequencies.size(), power.size());
    for (size_t first = 0; first < points; first += block)
    {
        const size_t n = std::min (block, points - first);
        const double* f = frequencies.data() + first;
        double numerator[block], denominator[block], margin[block];
        std::fill (numerator, numerator + n, 1.0);
        std::fill (denominator, denominator + n, 1.0);
        std::fill (margin, margin + n, 0.0);

        for (int i = 0; i < count; ++i)
        {
            const auto& h = prototypes[i];
            const double scale = inverseFrequency[i];
            for (size_t k = 0; k < n; ++k)
            {
                const double x = f[k] * scale;
                const double x2 = x * x;
                const double nr = h.n0 - h.n2 * x2, ni = h.n1 * x;
                const double dr = h.d0 - h.d2 * x2, di = h.d1 * x;
                const double termNumerator = nr * nr + ni * ni;
                const double termDenominator = dr * dr + di * di;
                const double headroom = termNumerator - smallestPower * termDenominator;
                margin[k] = headroom < margin[k] ? headroom : margin[k];
                numerator[k] *= termNumerator;
                denominator[k] *= termDenominator;
            }
        }

        double* out = power.data() + first;
        for (size_t k = 0; k < n; ++k)
            out[k] = numerator[k] / denominator[k];

        constexpr double least = std::numeric_limits<double>::min(), most = std::numeric_limits<double>::max();
        for (size_t k = 0; k < n; ++k)
        {
            const bool inRange = margin[k] >= 0.0 && numerator[k] >= least && numerator[k] <= most
                              && denominator[k] >= least && denominator[k] <= most;
            if (inRange)
                continue;
            double product = 1.0;
            for (int i = 0; i < count; ++i)
                product *= std::max (prototypes[i].powerAt (f[k] / specs[i].frequency), smallestPower);
            out[k] = product;
        }
    }
}

detail::FitTolerances detail::matchedFitTolerances() noexcept
{
    return { std::pow (10.0, fitToleranceDb / 10.0), std::pow (10.0, liftToleranceDb / 10.0), std::pow (10.0, checkFloorDb / 10.0) };
}
} // namespace brisal
