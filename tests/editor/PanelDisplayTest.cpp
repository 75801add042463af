// The panel's display tick with a processor running real audio: meter ballistics, the width meter,
// lamps that follow the parameters, curves and handles, the spectrum analyser and its ring intake,
// and recovery from readings that are not finite numbers.
#include "../support/ProcessorHarness.h"
#include "PanelTestSupport.h"

using paneltest::PanelFixture;

namespace
{
// Fixture whose processor is prepared at 40960 Hz with 512-sample blocks, so that played audio
// reaches the meters and the analyser.
struct RunningPanel : PanelFixture
{
    static constexpr double rate = 40960.0; // 10 Hz per analyser bin: 1 kHz and 2 kHz fall on bin centres
    static constexpr int block = 512;

    RunningPanel() { testsupport::prepare (processor, rate, block); }

    void play (const testsupport::Stereo& signal) { testsupport::process (processor, signal, block); }

    // at() throws when no part has the name, so a misspelt name fails the test instead of reading
    // a default.
    const BrisalPanel::Part& part (const char* name) const { return panel->getParts().at (name); }

    // The highest point of the spectrum outline: (x, y) with the smallest y.
    juce::Point<float> spectrumPeak() const
    {
        // The y starts far below any drawn point, so the first lineTo replaces it. Points that
        // start a sub-path are skipped.
        juce::Point<float> best { 0.0f, 1.0e9f };
        for (juce::Path::Iterator it (panel->analyser().path()); it.next();)
            if (it.elementType == juce::Path::Iterator::lineTo && it.y1 < best.y)
                best = { it.x1, it.y1 };
        return best;
    }

    // Returns the loudest of five bins centred on the frequency's bin, which tolerates leakage
    // into neighbouring bins. At 10 Hz per bin, 1000 Hz gives bin 100, so bins 98 to 102 are read.
    float peakLevelAround (double frequency) const
    {
        const int centre = juce::roundToInt (frequency * PanelAnalyser::fftSize / rate);
        float level = -1000.0f;
        for (int j = centre - 2; j <= centre + 2; ++j)
            level = std::max (level, panel->analyser().binLevelDb (j));
        return level;
    }

    // Plays a tone through the input tap and lets the display settle.
    void showTone (double frequency)
    {
        // Twelve blocks of 2048 samples, 24576 samples in all, with a panel refresh after each
        // block.
        for (int i = 0; i < 12; ++i)
        {
            play (testsupport::sine (2048, frequency, rate, 0.5f));
            panel->refreshFromProcessor();
        }
    }
};
} // namespace

TEST_F (RunningPanel, ALevelFallsTwoThirdsOfADecibelPerTickAfterTheSignalStops)
{
    // A full-scale sine peaks at 0 dB, which lights the top input LED.
    play (testsupport::sine (block, 1000.0, rate, 1.0f));
    tick();
    EXPECT_NEAR (panel->meterLevel ("in_l"), 0.0f, 0.1f);
    EXPECT_TRUE (panel->isPartLit (part ("in_l_led23")));

    play (testsupport::Stereo { std::vector<float> (block), std::vector<float> (block) });
    tick();
    const float afterOne = panel->meterLevel ("in_l");
    EXPECT_NEAR (afterOne, panel->meterLevel ("in_r"), 1e-6f);
    // After one tick of silence, the level falls by two thirds of a decibel from 0 dB.
    EXPECT_NEAR (afterOne, -0.6667f, 0.1f);

    // After 70 ticks the fall is 70 × 2/3 ≈ 46.7 dB, leaving about -46.7 dB. After 74 ticks it is
    // about -49.3 dB, below led00's threshold.
    tick (69); // 70 ticks: still above -48 dB
    EXPECT_TRUE (panel->isPartLit (part ("in_l_led00")));
    tick (4); // about 2.4 s after the stop
    EXPECT_FALSE (panel->isPartLit (part ("in_l_led00")));
}

TEST_F (PanelFixture, AWidthOfMinus18DbLightsLedsZeroToSevenAndSilenceNone)
{
    // The output must carry signal: once both RMS values are zero below, led00 goes dark even
    // though widthDb still reads -18.
    processor.outputRms[0].store (0.1f);
    processor.outputRms[1].store (0.1f);
    processor.widthDb.store (-18.0f);
    // Sixty ticks let the shown width settle on the stored value.
    tick (60);
    EXPECT_NEAR (panel->widthShown(), -18.0f, 0.01f);
    for (int i = 0; i < 15; ++i)
    {
        const auto name = "width_led" + juce::String (i).paddedLeft ('0', 2);
        EXPECT_EQ (panel->isPartLit (panel->getParts().at (name)), i <= 7) << name;
    }

    processor.outputRms[0].store (0.0f);
    processor.outputRms[1].store (0.0f);
    tick();
    EXPECT_FALSE (panel->isPartLit (panel->getParts().at ("width_led00")));
}

TEST_F (PanelFixture, NonFiniteReadingsShowAsTheFloorAndNormalReadingsReturn)
{
    processor.inputPeak[0].store (std::numeric_limits<float>::infinity());
    processor.inputPeak[1].store (std::numeric_limits<float>::quiet_NaN());
    processor.outputRms[0].store (0.1f);
    processor.outputRms[1].store (0.1f);
    processor.widthDb.store (std::numeric_limits<float>::quiet_NaN());
    tick();
    // Infinity and NaN both show as the -100 dB floor, not as a stuck or non-finite value.
    EXPECT_EQ (panel->meterLevel ("in_l"), -100.0f);
    EXPECT_EQ (panel->meterLevel ("in_r"), -100.0f);
    EXPECT_TRUE (std::isfinite (panel->widthShown()));

    processor.inputPeak[0].store (0.5f);
    processor.inputPeak[1].store (0.5f);
    processor.widthDb.store (-12.0f);
    tick (60);
    // A peak of 0.5 reads 20 × log10 (0.5) ≈ -6.02 dB once the meter has recovered.
    EXPECT_NEAR (panel->meterLevel ("in_l"), -6.02f, 0.01f);
    EXPECT_NEAR (panel->meterLevel ("in_r"), -6.02f, 0.01f);
    EXPECT_NEAR (panel->widthShown(), -12.0f, 0.01f);
}

TEST_F (RunningPanel, ATwoKilohertzToneReads4Point5DbAboveAOneKilohertzToneAtItsPlace)
{
    panel->setAnalyzerMode (1);
    EXPECT_EQ (processor.analyserTap.load(), 1);

    showTone (1000.0);
    ASSERT_TRUE (panel->isSpectrumVisible());
    const float oneK = peakLevelAround (1000.0);
    EXPECT_NEAR (oneK, -6.0f, 0.5f); // a half-scale sine, no tilt at 1 kHz
    EXPECT_NEAR (spectrumPeak().x, panel->frequencyToX (1000.0), 2.5f);

    showTone (2000.0);
    // Both tones have the same amplitude, so the 4.5 dB difference comes from the display's tilt
    // between 1 kHz and 2 kHz.
    EXPECT_NEAR (peakLevelAround (2000.0) - oneK, 4.5f, 0.2f);
    EXPECT_NEAR (spectrumPeak().x, panel->frequencyToX (2000.0), 2.5f);
}

TEST_F (RunningPanel, SilenceRepaintsTheScreenOnceMoreThenStops)
{
    panel->setAnalyzerMode (2);
    showTone (1000.0);
    int repaints = 0, ticks = 0;
    // The 200-tick cap ends the loop even if the spectrum never hides.
    while (panel->isSpectrumVisible() && ticks < 200)
    {
        repaints += panel->updateAnalyzer() ? 1 : 0;
        ++ticks;
    }
    EXPECT_LT (ticks, 200);
    // Every tick while the spectrum was visible reported a repaint, and so did the tick that hid
    // it. The next five ticks report none.
    EXPECT_EQ (repaints, ticks); // the tick that hides the spectrum repaints too
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE (panel->updateAnalyzer());
}

TEST_F (RunningPanel, AReadCounterAheadOfTheWriteCounterReadsNothing)
{
    panel->setAnalyzerMode (1);
    play (testsupport::sine (block, 1000.0, rate));
    auto& fifo = processor.analyserFifo;
    const auto written = fifo.writePosition();
    // Puts the read counter 100 samples past the write counter.
    fifo.setReadPosition (written + 100);
    const auto history = panel->analyser().historyPosition();
    panel->updateAnalyzer();
    // No history is taken, and the read counter is brought back to the write counter.
    EXPECT_EQ (panel->analyser().historyPosition(), history);
    EXPECT_EQ (fifo.readPosition(), fifo.writePosition());

    // The same rule for the ring's own reader.
    fifo.setReadPosition (written + 100);
    float out[16] {};
    // pop reads nothing and pulls the read counter back to the write position, leaving nothing
    // available.
    EXPECT_EQ (fifo.pop (out, 16), 0);
    EXPECT_EQ (fifo.readPosition(), written);
    EXPECT_EQ (fifo.available(), 0u);
}

TEST_F (RunningPanel, AnInfiniteOrNaNBlockDoesNotFreezeTheSpectrum)
{
    panel->setAnalyzerMode (1);
    // A block that is all infinities, with one NaN in it.
    std::vector<float> bad (256, std::numeric_limits<float>::infinity());
    bad[3] = std::numeric_limits<float>::quiet_NaN();
    processor.analyserFifo.push (bad.data(), bad.data(), (int) bad.size());
    panel->updateAnalyzer();
    for (int j = 1; j < PanelAnalyser::numBins; ++j)
        ASSERT_TRUE (std::isfinite (panel->analyser().binLevelDb (j))) << j;

    // A normal tone played afterwards shows its usual -6 dB peak, so the bad block left nothing
    // behind.
    showTone (1000.0);
    EXPECT_TRUE (panel->isSpectrumVisible());
    EXPECT_NEAR (peakLevelAround (1000.0), -6.0f, 0.5f);
}

TEST_F (RunningPanel, ModeZeroTakesNothingAndClearsTheDisplayAtOnce)
{
    panel->setAnalyzerMode (1);
    showTone (1000.0);
    ASSERT_TRUE (panel->isSpectrumVisible());
    panel->setAnalyzerMode (0);
    EXPECT_EQ (processor.analyserTap.load(), 0);
    EXPECT_FALSE (panel->isSpectrumVisible());
    EXPECT_TRUE (panel->analyser().path().isEmpty());
    // With mode 0, a refresh leaves the ring's read counter unmoved.
    const auto read = processor.analyserFifo.readPosition();
    panel->refreshFromProcessor();
    EXPECT_EQ (processor.analyserFifo.readPosition(), read);

    panel->setAnalyzerMode (7);
    // An out-of-range mode ends up as tap 2, the highest mode used here.
    EXPECT_EQ (processor.analyserTap.load(), 2);
    panel.reset();
    // Destroying the panel sets the processor's tap back to 0.
    EXPECT_EQ (processor.analyserTap.load(), 0);
}

TEST_F (PanelFixture, LampsFollowTheParametersAndTheEditSide)
{
    const auto& parts = panel->getParts();
    EXPECT_TRUE (panel->isPartLit (parts.at ("hpf0")));
    EXPECT_TRUE (panel->isPartLit (parts.at ("mid_q1")));
    EXPECT_FALSE (panel->isPartLit (parts.at ("edit0"))); // EDIT is dark in ST
    set ("stMode", 1.0f);
    set ("stereoEdit", 2.0f);
    set ("hpf2", 4.0f);
    EXPECT_TRUE (panel->isPartLit (parts.at ("edit2")));
    EXPECT_TRUE (panel->isPartLit (parts.at ("hpf4")));
    EXPECT_FALSE (panel->isPartLit (parts.at ("hpf0")));
}

TEST_F (PanelFixture, HandlesSitOnTheEditedCurveAndOnZeroWithTheEqOff)
{
    set ("midGain", 6.0f);
    // The y axis grows downward, so a +6 dB band puts its handle above the +5 dB line, at 1 kHz on
    // the x axis.
    EXPECT_LT (panel->handlePoint (1).y, panel->gainToY (5.0));
    EXPECT_NEAR (panel->handlePoint (1).x, panel->frequencyToX (1000.0), 0.01f);
    // With the EQ off, all three handles sit on the 0 dB line whatever their gains.
    set ("eqIn", 0.0f);
    for (int band = 0; band < 3; ++band)
        EXPECT_FLOAT_EQ (panel->handlePoint (band).y, panel->gainToY (0.0));
}

TEST_F (PanelFixture, BandReadoutNamesFrequencyNoteGainAndQ)
{
    set ("midGain", 3.0f);
    // Band 1 at +3 dB reads its frequency, note, gain and Q, joined by a separator.
    EXPECT_EQ (panel->bandReadoutText (1), juce::String (juce::CharPointer_UTF8 ("1.00 kHz \xc2\xb7 B5 \xc2\xb7 +3.0 dB \xc2\xb7 Q 1.00")));
    EXPECT_TRUE (panel->bandReadoutText (0).contains ("B1"));
}
