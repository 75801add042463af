// The spectrum under the panel's EQ curves: drains the processor's analyser ring, keeps the latest
// 4096 samples, transforms them once per panel tick, smooths and tilts the bin levels and turns them
// into a closed outline in screen coordinates. Message thread only; allocates only in its constructor
// (and the path's storage).
#pragma once

#include "engine/AnalyserFifo.h"

#include <juce_dsp/juce_dsp.h>
#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

class PanelAnalyser
{
public:
    static constexpr int fftOrder = 12;
    static constexpr int fftSize = 1 << fftOrder;   // samples kept and transformed
    static constexpr int numBins = fftSize / 2;      // bins 0..2047; bin 0 is never shown
    static constexpr int maxChunk = 1024;            // samples copied per step of the intake
    static constexpr float binFloorDb = -140.0f;
    static constexpr float shownFloorDb = -84.0f;    // the bottom line of the display
    static constexpr float shownTopDb = -6.0f;       // the top line
    static constexpr float tiltDbPerOctave = 4.5f;   // around 1 kHz, so pink-ish music reads flat

    // Where the spectrum is drawn: the screen, the plot's horizontal extent and its frequency axis.
    struct Screen
    {
        juce::Rectangle<float> rect;
        float plotLeft = 0.0f, plotRight = 1.0f;
        float freqLow = 20.0f, freqHigh = 20000.0f;

        double xToFrequency (double x) const;
    };

    PanelAnalyser();

    // Takes every unread sample of the ring into the history; returns how many arrived.
    int drain (brisal::AnalyserFifo& fifo);

    // One display tick: transforms the history when samples arrived, else lets every level fall, then
    // rebuilds the outline. Returns whether any column lies above the display's floor.
    bool update (bool samplesArrived, double sampleRate, const Screen& screen);

    // Forgets the levels and the outline (the history stays, as the mode switch wants it).
    void clearDisplay();

    const juce::Path& path() const noexcept { return spectrumPath; }
    float binLevelDb (int bin) const noexcept { return spectrumDb[(size_t) bin]; }
    unsigned historyPosition() const noexcept { return historyWritePos; }
    float historySample (int i) const noexcept { return spectrumHistory[(size_t) i]; }

private:
    void analyse (double sampleRate);
    void fall();
    bool buildPath (double sampleRate, const Screen& screen);

    std::array<float, fftSize> spectrumHistory {};
    unsigned historyWritePos = 0;
    std::array<float, fftSize> hannWindow {};
    juce::dsp::FFT fft { fftOrder };
    std::vector<float> fftBuffer;
    std::array<float, numBins> spectrumDb {};
    juce::Path spectrumPath;
};
