/*
 * Keeps a ring of the newest fftSize samples drained from the analyser FIFO and, once per display
 * tick, either transforms them or lets the levels decay before rebuilding the outline. drain
 * writes spectrumHistory at historyWritePos. analyse reads that history oldest first, windows it
 * and smooths per-bin dB levels in spectrumDb. buildPath maps those levels onto the screen's
 * logarithmic frequency axis. update is the per-tick entry point and picks analyse or fall
 * according to whether drain reported samples.
 */
#include "editor/PanelAnalyser.h"

#include <algorithm>
#include <cmath>

namespace
{
// Each level falls this share of its distance to the floor per tick when no samples arrive.
const float kFall = 1.0f - std::exp (-1.0f / 9.0f);
// Share of the gap closed per tick when a bin's target lies above its level, so rises track faster
// than the kFall decay.
constexpr float kRise = 0.7f;
// A full-scale sine through the Hann window peaks at fftSize / 4: that magnitude reads 0 dB.
constexpr float kFullScaleMagnitude = PanelAnalyser::fftSize / 4.0f;
constexpr double kFallbackRate = 48000.0;
} // namespace

double PanelAnalyser::Screen::xToFrequency (double x) const
{
    // Logarithmic axis: plotLeft gives freqLow and plotRight gives freqHigh, so with 20 Hz to 20
    // kHz the midpoint gives 20 * sqrt(1000), about 632 Hz.
    return freqLow * std::pow ((double) freqHigh / freqLow, (x - plotLeft) / ((double) plotRight - plotLeft));
}

// The frequency-only transform works in place on 2 * fftSize floats, hence the buffer's length.
PanelAnalyser::PanelAnalyser() : fftBuffer ((size_t) fftSize * 2, 0.0f)
{
    for (int i = 0; i < fftSize; ++i)
        hannWindow[(size_t) i] = 0.5f - 0.5f * std::cos ((float) i * 6.2831855f / (float) fftSize);
    spectrumDb.fill (binFloorDb);
}

int PanelAnalyser::drain (brisal::AnalyserFifo& fifo)
{
    int taken = 0;
    for (;;)
    {
        const auto read = fifo.readPosition();
        const auto written = fifo.writePosition();
        // Signed: after the ring restarted under us the writer is behind, and nothing is to be read.
        const auto waiting = (int32_t) (written - read);
        if (waiting <= 0)
        {
            if (waiting < 0)
                fifo.setReadPosition (written);
            return taken;
        }
        // At most maxChunk samples per pass; both positions are re-read after each pass, so
        // samples written meanwhile are taken as well.
        const auto n = std::min (waiting, (int32_t) maxChunk);
        for (int32_t k = 0; k < n; ++k)
        {
            const float x = fifo.sampleAt (read + (uint32_t) k);
            // One non-finite sample would turn every bin into NaN for as long as it stays in the history.
            spectrumHistory[historyWritePos] = std::isfinite (x) ? x : 0.0f;
            // The history wraps, so only the newest fftSize samples remain, and historyWritePos
            // points at the oldest.
            historyWritePos = (historyWritePos + 1) % (unsigned) fftSize;
        }
        fifo.setReadPosition (read + (uint32_t) n);
        taken += n;
    }
}

bool PanelAnalyser::update (bool samplesArrived, double sampleRate, const Screen& screen)
{
    // A zero or negative rate would break bin frequencies and binsPerHz, so 48 kHz is used
    // instead.
    const double fs = sampleRate > 0.0 ? sampleRate : kFallbackRate;
    if (samplesArrived)
        analyse (fs);
    else
        fall();
    return buildPath (fs, screen);
}

void PanelAnalyser::clearDisplay()
{
    spectrumDb.fill (binFloorDb);
    spectrumPath.clear();
}

void PanelAnalyser::fall()
{
    for (auto& s : spectrumDb)
        s += (binFloorDb - s) * kFall;
}

void PanelAnalyser::analyse (double fs)
{
    for (int i = 0; i < fftSize; ++i)
        fftBuffer[(size_t) i] = spectrumHistory[(historyWritePos + (unsigned) i) % (unsigned) fftSize] * hannWindow[(size_t) i];
    // Only the first fftSize values are input; the upper half is cleared before every transform.
    std::fill (fftBuffer.begin() + fftSize, fftBuffer.end(), 0.0f);
    fft.performFrequencyOnlyForwardTransform (fftBuffer.data());

    // Bin 0 is skipped and keeps its floor level.
    for (int j = 1; j < numBins; ++j)
    {
        const float m = fftBuffer[(size_t) j] / kFullScaleMagnitude;
        // Magnitudes below the floor are held at -140 dB; for example m = 0.5 reads about -6 dB.
        float level = m > 0.0f ? std::max (20.0f * std::log10 (m), binFloorDb) : binFloorDb;
        if (! std::isfinite (level))
            level = binFloorDb;
        // At 48 kHz, bin j sits at j * 11.72 Hz.
        const auto f = (double) j * fs / fftSize;
        // A bin at 4 kHz, two octaves above 1 kHz, gains 9 dB; one at 250 Hz loses 9 dB.
        const float target = level + tiltDbPerOctave * (float) std::log2 (f / 1000.0);
        auto& s = spectrumDb[(size_t) j];
        if (! std::isfinite (s))
            s = binFloorDb;
        // Rises close 70% of the gap per tick, while falls use the slower kFall share.
        s += (target - s) * (target > s ? kRise : kFall);
    }
}

bool PanelAnalyser::buildPath (double fs, const Screen& screen)
{
    spectrumPath.clear();
    const float top = screen.rect.getY() + 18.0f;
    const float bottom = screen.rect.getBottom() - 4.0f;
    // At 48 kHz this is about 0.085 bins per Hz.
    const double binsPerHz = fftSize / fs;
    bool visible = false;

    spectrumPath.startNewSubPath (screen.plotLeft, bottom);
    // One column every 2 pixels, each covering the frequencies from x - 1 to x + 1.
    for (float x = screen.plotLeft; x <= screen.plotRight; x += 2.0f)
    {
        const int lo = juce::jlimit (1, numBins - 1, (int) std::floor (screen.xToFrequency (x - 1.0) * binsPerHz));
        const int hi = juce::jlimit (1, numBins - 1, (int) std::ceil (screen.xToFrequency (x + 1.0) * binsPerHz));
        float level;
        // Where a column spans at most two bins, as at low frequencies, neighbours are
        // interpolated linearly; wider spans take their loudest bin so narrow peaks survive.
        if (hi <= lo + 1)
        {
            const double p = screen.xToFrequency (x) * binsPerHz;
            // Limited to numBins - 2 so that k + 1 stays in range.
            const int k = juce::jlimit (1, numBins - 2, (int) p);
            const float t = juce::jlimit (0.0f, 1.0f, (float) (p - k));
            level = spectrumDb[(size_t) k] + (spectrumDb[(size_t) k + 1] - spectrumDb[(size_t) k]) * t;
        }
        else
        {
            level = binFloorDb;
            for (int j = lo; j <= hi; ++j)
                level = std::max (level, spectrumDb[(size_t) j]);
        }
        // shownFloorDb maps to bottom and shownTopDb to top, clamped between them; -45 dB sits
        // halfway.
        const float y = juce::jlimit (top, bottom, bottom - (level - shownFloorDb) / (shownTopDb - shownFloorDb) * (bottom - top));
        spectrumPath.lineTo (x, y);
        visible = visible || level > shownFloorDb;
    }
    // Closing along the baseline makes the outline a fillable shape.
    spectrumPath.lineTo (screen.plotRight, bottom);
    spectrumPath.closeSubPath();
    return visible;
}
