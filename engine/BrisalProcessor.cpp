/*
 * Runs a stereo EQ engine and its iron stage on the host's audio in slices of at most subBlockSize
 * samples. Each slice is metered and optionally copied to the analyser, then copied into a delay
 * that matches the engine's latency. Next it goes through the engine either at the base rate or
 * inside a half-band oversampler. Last, it is blended with the delayed dry copy by a set of
 * smoothed ramps. Each block, the raw parameter atomics are turned into EngineSettings, and the
 * auto-gain offset is worked out again only when those settings change. Stereo-mode and
 * oversampling changes fade out, switch, hold and fade back in. prepareToPlay must run before any
 * processing because it sizes scratch, builds the oversamplers and sets the ramps' rates.
 */
#include "engine/BrisalProcessor.h"

#include "engine/Meters.h"
#include "engine/Ramp.h"
#include "engine/RampMix.h"
#include "online/Job.h"
#include "plugin/PluginInfo.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace
{
using brisal::slotOf;

// Parameter slots are resolved from their IDs at compile time, so the audio thread indexes
// parameterValues directly.
constexpr int kEqInSlot = slotOf ("eqIn");
constexpr int kStepSlot = slotOf ("step");
constexpr int kRangeSlot = slotOf ("range");
constexpr int kStModeSlot = slotOf ("stMode");
constexpr int kIronSlot = slotOf ("iron");
constexpr int kAutoGainSlot = slotOf ("autoGain");
constexpr int kDeltaSlot = slotOf ("delta");
constexpr int kMixSlot = slotOf ("mix");
constexpr int kOsSlot = slotOf ("os");
// updateFilters reads each side's band parameters from offset + 0 to offset + 8, so side A sits at
// slots 0..8 and side B starts here.
constexpr int kSideBOffset = slotOf ("lowFreq2");
// The band reads in updateFilters depend on side B starting at slot 9; a change to the layout
// breaks the build rather than the audio.
static_assert (kSideBOffset == 9 && slotOf ("bypass") == 29);

// JUCE 7's SmoothedValue restarts a ramp on any target that differs at all; a target that is
// approximately the current one must leave a running ramp alone.
template <typename Smoothed>
void setTarget (Smoothed& ramp, float target) noexcept
{
    brisal::glideTo (ramp, target);
}

float ironTarget (float rawIron) noexcept
{
    // Keeps the iron amount in 0..10 before it reaches the engine, so a raw 12.5 becomes 10.
    return juce::jlimit (0.0f, 10.0f, rawIron);
}
} // namespace

BrisalProcessor::BrisalProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, &undoManager, "BRISAL", brisal::createParameterLayout()),
      platform (*this, apvts, undoManager)
{
    // Caches each parameter's atomic once, so the audio thread reads values through raw() without
    // looking up IDs.
    for (int i = 0; i < brisal::numParameters; ++i)
        parameterValues[(size_t) i] = apvts.getRawParameterValue (brisal::paramIds[(size_t) i]);
    // Output and bypass are stored at the fixed slots 30 and 31, after the slots the loop fills.
    parameterValues[kOutputSlot] = apvts.getRawParameterValue ("output");
    parameterValues[kBypassSlot] = apvts.getRawParameterValue ("bypass");
    bypassParameter = apvts.getParameter ("bypass");
    // The dry delay must start silent, since its first reads come from positions not yet written.
    dryRing.clear();
    // The weights depend only on the auto-gain frequencies, not on any parameter, so they are
    // computed once.
    brisal::computeAutoGainWeights (autoGainFrequencies, autoGainWeights);
    // Paired with releaseInstance in the destructor.
    vemo::online::raiseInstanceCount();
}

BrisalProcessor::~BrisalProcessor()
{
    vemo::online::releaseInstance(); // the last instance ends the online job
}

const juce::String BrisalProcessor::getName() const
{
    return brisal::productName;
}

juce::AudioProcessorParameter* BrisalProcessor::getBypassParameter() const
{
    return bypassParameter;
}

int BrisalProcessor::getNumPrograms()
{
    return platform.numPrograms();
}

int BrisalProcessor::getCurrentProgram()
{
    return platform.currentProgram();
}

void BrisalProcessor::setCurrentProgram (int index)
{
    platform.setCurrentProgram (index);
}

const juce::String BrisalProcessor::getProgramName (int index)
{
    return platform.programName (index);
}

void BrisalProcessor::getStateInformation (juce::MemoryBlock& dest)
{
    platform.getState (dest);
}

void BrisalProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    platform.setState (data, sizeInBytes);
}

// Allows mono or stereo output with matching input, or mono in to stereo out; stereo in with mono
// out is rejected because in differs from out and is not mono.
bool BrisalProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    const auto in = layouts.getMainInputChannelSet();
    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;
    return in == out || (in == juce::AudioChannelSet::mono() && out == juce::AudioChannelSet::stereo());
}

int BrisalProcessor::choiceIndex (int slot) const noexcept
{
    // Choice parameters arrive as floats and are turned into an index by nearestEven, so a raw 1.9
    // reads as index 2.
    return (int) brisal::nearestEven ((double) raw (slot));
}

float BrisalProcessor::outputGainTarget() noexcept
{
    // outputGain recomputes the power of ten only when the decibels change, and gives 0 at -100 dB
    // and below.
    return outputGain (raw (kOutputSlot));
}

bool BrisalProcessor::wantsEngage() const noexcept
{
    // The wet path is engaged while any engine section is active or ramping, or while the iron
    // stage is active.
    return ! engine.isNeutral() || engine.iron.isActive();
}

//==============================================================================
void BrisalProcessor::prepareToPlay (double hostSampleRate, int maximumExpectedSamplesPerBlock)
{
    // Filters designed for a rate of zero, a negative or a non-finite one give NaN, which would poison
    // every plug-in after us: such a rate plays as the common default instead.
    const double sampleRate = std::isfinite (hostSampleRate) && hostSampleRate > 0.0 ? hostSampleRate : kFallbackSampleRate;
    // Kept so that setOversamplingIndex can derive the engine's rate from it.
    baseRate = sampleRate;
    // Every block is processed in slices of this size, so scratch and the oversamplers are sized
    // to it; the floor is 16 samples.
    subBlockSize = std::max (16, maximumExpectedSamplesPerBlock);

    // Only indices 1 and 2 get oversamplers; index 0 runs the engine at the base rate and stays
    // null.
    for (size_t slot = 1; slot <= 2; ++slot)
    {
        auto os = std::make_unique<brisal::HalfBandOversampler>();
        os->prepare ((int) slot, subBlockSize);
        oversamplers[slot] = std::move (os);
    }

    // Scratch channel 0 holds a mono copy for the right side, 1 and 2 the delayed dry signal, and
    // 3 and 4 the band-listen output. It is reallocated only when its shape changes.
    if (scratch.getNumChannels() != 5 || scratch.getNumSamples() != subBlockSize)
        scratch.setSize (5, subBlockSize);

    dryRing.clear();
    dryWritePos = 0;

    // Each ramp takes the new rate and is then snapped to its current target, so playback does not
    // start with a glide.
    outputRamp.reset (sampleRate, kOutputSeconds);
    outputRamp.setCurrentAndTargetValue (outputGainTarget());
    bypassRamp.reset (sampleRate, kBypassSeconds);
    bypassRamp.setCurrentAndTargetValue (isOn (kBypassSlot) ? 1.0f : 0.0f);
    engage.reset (sampleRate, kEngageSeconds);
    autoGainRamp.reset (sampleRate, kAutoGainSeconds);
    mixRamp.reset (sampleRate, kMixSeconds);
    deltaRamp.reset (sampleRate, kMixSeconds);
    // Forces the next updateFilters to recompute the auto-gain offset even if the settings look
    // unchanged.
    appliedValid = false;

    bandListen.prepare (sampleRate);

    modeSwitchPending = false;
    modeHold = 0;
    osSwitchPending = false;
    osHold = 0;
    osFade.reset (sampleRate, kEngageSeconds);
    osFade.setCurrentAndTargetValue (1.0f);
    // setOversamplingIndex returns early on an equal index; -1 makes it always set the engine's
    // rate, filters and latency here.
    osIndex = -1;
    setOversamplingIndex (juce::jlimit (0, 2, choiceIndex (kOsSlot)));
    // appliedSettings was just filled by the updateFilters call inside setOversamplingIndex.
    engine.setStereoMode (appliedSettings.stereoMode);

    // wantsEngage reads the engine's section activity, so it must come after the filters are set.
    engage.setCurrentAndTargetValue (wantsEngage() ? 1.0f : 0.0f);

    // Computes the gain, mix and delta targets, then makes them current so the first block starts
    // settled.
    updateGainTargets();
    autoGainRamp.setCurrentAndTargetValue (autoGainRamp.getTargetValue());
    mixRamp.setCurrentAndTargetValue (mixRamp.getTargetValue());
    deltaRamp.setCurrentAndTargetValue (deltaRamp.getTargetValue());
}

void BrisalProcessor::setOversamplingIndex (int index) noexcept
{
    // Repeated calls with the same index do nothing, which keeps the engine's filter states and
    // ramps intact.
    if (index == osIndex)
        return;
    osIndex = index;

    // The engine runs at baseRate × 2^index, so 48000 at index 2 runs it at 192000.
    const double rate = std::ldexp (baseRate, index);
    engine.setSampleRate (rate);
    // setSampleRate resets the engine's ramps and makes the next setBands snap, so the filters
    // land on their targets at the new rate.
    updateFilters();
    engine.iron.setUp (rate, ironTarget (raw (kIronSlot)));

    // Latency is zero without oversampling; otherwise it is the oversampler's latency rounded to
    // whole samples.
    engineLatency = 0;
    if (index > 0 && oversamplers[(size_t) index] != nullptr)
    {
        auto& os = *oversamplers[(size_t) index];
        os.reset();
        engineLatency = (int) std::lround (os.getLatencyInSamples());
    }

    // Tells the host only when the latency actually changes.
    if (engineLatency != reportedLatency)
    {
        reportedLatency = engineLatency;
        setLatencySamples (engineLatency);
    }
}

void BrisalProcessor::updateFilters() noexcept
{
    // Step and range are shared by both sides.
    const int step = choiceIndex (kStepSlot);
    const int range = choiceIndex (kRangeSlot);

    // Reads the nine band parameters of one side in order: low frequency and gain, mid frequency,
    // gain and Q, high frequency and gain, then the high-pass and low-pass choices.
    auto sideSettings = [&] (int offset) {
        brisal::RawBandValues v;
        v.lowFreq = raw (offset + 0);
        v.lowGain = raw (offset + 1);
        v.midFreq = raw (offset + 2);
        v.midGain = raw (offset + 3);
        v.midQ = raw (offset + 4);
        v.highFreq = raw (offset + 5);
        v.highGain = raw (offset + 6);
        v.hpf = choiceIndex (offset + 7);
        v.lpf = choiceIndex (offset + 8);
        return bandSettingsFromParameters (v, step, range);
    };

    brisal::EngineSettings settings;
    settings.sideA = sideSettings (0);
    settings.sideB = sideSettings (kSideBOffset);
    settings.stereoMode = juce::jlimit (0, 2, choiceIndex (kStModeSlot));
    settings.eqIn = isOn (kEqInSlot);

    // Called every block; the engine itself ignores settings equal to the last ones it took.
    engine.setBands (settings);

    // The auto-gain offset, and the side powers it fills, are recomputed only when the settings
    // differ from the last applied ones.
    if (appliedValid && settings == appliedSettings)
        return;

    appliedSettings = settings;
    appliedValid = true;
    autoGainOffsetDb = brisal::computeAutoGainOffsetDb (settings, autoGainFrequencies, autoGainWeights, autoGainSideA,
                                                        autoGainSideB);
}

void BrisalProcessor::updateGainTargets() noexcept
{
    // With auto gain off the offset is 0 dB, giving a factor of 1.
    const float a = isOn (kAutoGainSlot) ? autoGainOffsetDb : 0.0f;
    setTarget (autoGainRamp, autoGainFactor (a));
    autoGainDb.store (a, std::memory_order_relaxed);
    // The mix parameter is a percentage mapped to 0..1, so 75 becomes 0.75 and 150 is held at 1.
    setTarget (mixRamp, juce::jlimit (0.0f, 1.0f, raw (kMixSlot) / 100.0f));
    setTarget (deltaRamp, isOn (kDeltaSlot) ? 1.0f : 0.0f);
}

void BrisalProcessor::updateStereoModeSwitch (int numSamples) noexcept
{
    const int mode = appliedSettings.stereoMode;

    // Once a switch starts it stays pending until engage reaches 0, even if the parameter moves
    // back in the meantime.
    if (mode != engine.getStereoMode() || modeSwitchPending)
    {
        modeSwitchPending = true;
        setTarget (engage, 0.0f);
        // Still fading: the engine keeps its old mode for this block.
        if (engage.isSmoothing() || engage.getCurrentValue() > 0.0f)
            return;

        // The switch happens in silence; setStereoMode also settles the filter ramps and clears
        // the filter states.
        engine.setStereoMode (mode);
        modeSwitchPending = false;
        // Engage is held at 0 while the engine's latency plus 64 samples of new output fill. With
        // no oversampling that is 64 samples, which one 512-sample block uses up.
        modeHold = engineLatency + kModeHoldExtraSamples;
    }

    if (modeHold >= 1)
    {
        setTarget (engage, 0.0f);
        modeHold -= numSamples;
    }
    else
    {
        // With no switch and no hold, engage follows whether the engine has anything to do.
        setTarget (engage, wantsEngage() ? 1.0f : 0.0f);
    }
}

// Same road as the stereo-mode switch: fade out, switch, hold latency + 64 samples, fade in.
void BrisalProcessor::updateOversamplingSwitch (int numSamples) noexcept
{
    const int wanted = juce::jlimit (0, 2, choiceIndex (kOsSlot));

    if (wanted != osIndex || osSwitchPending)
    {
        osSwitchPending = true;
        setTarget (osFade, 0.0f);
        if (osFade.isSmoothing() || osFade.getCurrentValue() > 0.0f)
            return;

        // Changes the engine's rate, redesigns the filters and updates engineLatency, which the
        // hold below then uses.
        setOversamplingIndex (wanted);
        osSwitchPending = false;
        osHold = engineLatency + kModeHoldExtraSamples;
    }

    if (osHold >= 1)
    {
        setTarget (osFade, 0.0f);
        // The hold is counted down in whole blocks, so it can end below zero.
        osHold -= numSamples;
    }
    else
    {
        setTarget (osFade, 1.0f);
    }
}

//==============================================================================
void BrisalProcessor::fixupChannels (juce::AudioBuffer<float>& buffer) noexcept
{
    const int ins = getMainBusNumInputChannels();
    const int outs = getMainBusNumOutputChannels();
    const int available = buffer.getNumChannels();

    // Mono in, stereo out: channel 1 gets a copy of the input, so both sides start from it.
    if (ins == 1 && outs == 2)
    {
        if (available >= 2 && buffer.getNumSamples() > 0)
            buffer.copyFrom (1, 0, buffer, 0, 0, buffer.getNumSamples());
        return;
    }

    // Clears output channels that carry no input, limited to those the buffer really has.
    for (int ch = ins; ch < std::min (outs, available); ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());
}

int BrisalProcessor::outputChannelsInUse (const juce::AudioBuffer<float>& buffer) const noexcept
{
    // The engine path handles at most two channels.
    return std::min ({ buffer.getNumChannels(), getMainBusNumOutputChannels(), 2 });
}

void BrisalProcessor::pushDryDelay (const float* left, const float* right, int n) noexcept
{
    // Delays the input by engineLatency into scratch channels 1 and 2, so the dry signal lines up
    // with the processed one.
    auto* ringL = dryRing.getWritePointer (0);
    auto* ringR = dryRing.getWritePointer (1);
    auto* dryL = scratch.getWritePointer (1);
    auto* dryR = scratch.getWritePointer (2);
    // dryRingSize is a power of two (8192), so & mask wraps positions, negative ones included.
    constexpr int mask = dryRingSize - 1;

    // When n + latency fits the ring, the reads never overtake this block's writes. For example,
    // at write position 8000 with n 512 and latency 10, the writes run 192 samples to the end and
    // 320 from the start, and the reads run 202 from 7990, then 310 from the start.
    if (n + engineLatency <= dryRingSize)
    {
        // Every position read below was written before this block or earlier in it: the same samples
        // as the per-sample walk, copied in at most two runs each way.
        const int writeRun = std::min (n, dryRingSize - dryWritePos);
        const int readPos = (dryWritePos - engineLatency) & mask;
        const int readRun = std::min (n, dryRingSize - readPos);
        for (auto [in, ring, dry] : { std::tuple { left, ringL, dryL }, std::tuple { right, ringR, dryR } })
        {
            std::copy (in, in + writeRun, ring + dryWritePos);
            std::copy (in + writeRun, in + n, ring);
            std::copy (ring + readPos, ring + readPos + readRun, dry);
            std::copy (ring, ring + (n - readRun), dry + readRun);
        }
        dryWritePos = (dryWritePos + n) & mask;
        return;
    }

    // A block longer than the ring minus the latency needs the write and the read interleaved
    // sample by sample.
    for (int i = 0; i < n; ++i)
    {
        ringL[dryWritePos] = left[i];
        ringR[dryWritePos] = right[i];
        const int readPos = (dryWritePos - engineLatency) & mask;
        dryL[i] = ringL[readPos];
        dryR[i] = ringR[readPos];
        dryWritePos = (dryWritePos + 1) & mask;
    }
}

void BrisalProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    // The platform sees each block before processing, marked as not bypassed.
    platform.onAudioBlock (buffer, midi, false);
    // The plug-in produces no MIDI, so any incoming events are dropped.
    midi.clear();

    fixupChannels (buffer);
    const int n = buffer.getNumSamples();
    const int c = outputChannelsInUse (buffer);

    // The oversampling switch goes first because it may change the engine's rate. updateFilters
    // must precede updateStereoModeSwitch, which reads appliedSettings.stereoMode.
    updateOversamplingSwitch (n);
    updateFilters();
    engine.iron.setTarget (ironTarget (raw (kIronSlot)));
    setTarget (outputRamp, outputGainTarget());
    setTarget (bypassRamp, isOn (kBypassSlot) ? 1.0f : 0.0f);

    updateStereoModeSwitch (n);
    // Band listen follows the applied settings and the mode the engine is really running.
    bandListen.setupBandListen (soloRequest.load (std::memory_order_relaxed), appliedSettings.sideA, appliedSettings.sideB,
                      engine.getStereoMode());
    updateGainTargets();

    // A buffer without channels has nothing to process, and channel 0 does not exist.
    if (buffer.getNumChannels() == 0 || scratch.getNumSamples() == 0)
        return;

    // Slices of at most subBlockSize, the size scratch and the oversamplers were prepared for.
    for (int start = 0; start < n; start += subBlockSize)
    {
        const int k = std::min (subBlockSize, n - start);
        float* left = buffer.getWritePointer (0, start);
        float* right = nullptr;
        // With one channel, right is a scratch copy of left so the engine can run in stereo; only
        // left is written back.
        if (c == 2)
        {
            right = buffer.getWritePointer (1, start);
        }
        else
        {
            right = scratch.getWritePointer (0);
            juce::FloatVectorOperations::copy (right, left, k);
        }

        // Read once per slice: 1 feeds the analyser before processing, 2 after.
        const int tap = analyserTap.load (std::memory_order_relaxed);
        measureInput (left, right, k);
        if (tap == 1)
            analyserFifo.push (left, right, k);

        processSubBlock (left, right, k);

        measureOutput (left, right, k);
        if (tap == 2)
            analyserFifo.push (left, right, k);
    }

    // The platform's state-change gate works on the whole block after all slices are processed.
    if (c > 0)
        platform.applyStateChangeGate (buffer.getArrayOfWritePointers(), c, n, getSampleRate(), engineLatency,
                                       kGateHoldMs);
}

void BrisalProcessor::processSubBlock (float* left, float* right, int n) noexcept
{
    // The dry copy is taken before processing overwrites left and right.
    pushDryDelay (left, right, n);

    if (osIndex == 0)
    {
        engine.process (left, right, n);
        engine.iron.processIron (left, right, n);
    }
    else
    {
        // Upsamples, runs the engine and the iron stage on n × factor samples, then downsamples
        // back into left and right.
        auto& os = *oversamplers[(size_t) osIndex];
        os.processUp (left, right, n);
        const int upCount = n * os.getFactor();
        float* upLeft = os.getUpsampled (0);
        float* upRight = os.getUpsampled (1);
        engine.process (upLeft, upRight, upCount);
        engine.iron.processIron (upLeft, upRight, upCount);
        os.processDown (left, right, n);
    }

    // Band listen reads the delayed dry signal from scratch 1 and 2 and writes into scratch 3 and
    // 4, which mixWithRamps uses.
    const bool listening = bandListen.isRunning();
    if (listening)
        bandListen.processBandListen (scratch.getReadPointer (1), scratch.getReadPointer (2), scratch.getWritePointer (3),
                            scratch.getWritePointer (4), n);

    // Every ramp keeps moving through the silence of an oversampling switch.
    const bool switchingInSilence = ! osFade.isSmoothing() && osFade.getCurrentValue() <= 0.0f;
    // The silence test above is taken before mixing advances osFade.
    mixSubBlock (left, right, n);
    if (switchingInSilence)
    {
        juce::FloatVectorOperations::clear (left, n);
        juce::FloatVectorOperations::clear (right, n);
    }
}

namespace
{
using LevelReadings = std::array<std::atomic<float>, 2>;

// Relaxed stores: a reader can see one channel's new value next to the other's old one.
void storeLevels (const float (&peak)[2], const float (&rms)[2], LevelReadings& peaks, LevelReadings& rmsLevels) noexcept
{
    for (size_t ch = 0; ch < 2; ++ch)
    {
        peaks[ch].store (peak[ch], std::memory_order_relaxed);
        rmsLevels[ch].store (rms[ch], std::memory_order_relaxed);
    }
}
} // namespace

void BrisalProcessor::measureInput (const float* left, const float* right, int n) noexcept
{
    float peak[2], rms[2];
    brisal::measurePeakRms (left, right, n, peak, rms);
    storeLevels (peak, rms, inputPeak, inputRms);
}

void BrisalProcessor::measureOutput (const float* left, const float* right, int n) noexcept
{
    float peak[2], rms[2];
    // measureAll also yields the stereo width and correlation shown on the panel.
    const auto stereo = brisal::measureAll (left, right, n, peak, rms);
    storeLevels (peak, rms, outputPeak, outputRms);
    widthDb.store (stereo.widthDb, std::memory_order_relaxed);
    correlation.store (stereo.correlation, std::memory_order_relaxed);
}

void BrisalProcessor::mixSubBlock (float* left, float* right, int n) noexcept
{
    const float* dryL = scratch.getReadPointer (1);
    const float* dryR = scratch.getReadPointer (2);
    const bool listening = bandListen.isRunning();

    // Any moving ramp needs the per-sample path at the end.
    const bool anyRamp = engage.isSmoothing() || outputRamp.isSmoothing() || bypassRamp.isSmoothing()
                         || autoGainRamp.isSmoothing() || mixRamp.isSmoothing() || deltaRamp.isSmoothing()
                         || osFade.isSmoothing();

    if (! anyRamp && ! listening)
    {
        // Fully bypassed and settled: the output is the delayed dry signal.
        if (bypassRamp.getCurrentValue() >= 1.0f)
        {
            juce::FloatVectorOperations::copy (left, dryL, n);
            juce::FloatVectorOperations::copy (right, dryR, n);
            return;
        }

        const float e = engage.getCurrentValue();
        const float m = mixRamp.getCurrentValue();
        // With delta 0 and engage or mix at 0, the wet signal drops out. For example, auto gain 2
        // and mix 0.5 give a gain of 1.5 × output on the dry signal.
        if (deltaRamp.getCurrentValue() <= 0.0f && (e <= 0.0f || m <= 0.0f))
        {
            // The general formula at engage 0 and delta 0: y = d * (1 + (g - 1) * m) * v.
            const float g = autoGainRamp.getCurrentValue();
            // The output ramp is not moving, so its target is its current value.
            const float gain = (1.0f + (g - 1.0f) * m) * outputRamp.getTargetValue();
            juce::FloatVectorOperations::multiply (left, dryL, gain, n);
            juce::FloatVectorOperations::multiply (right, dryR, gain, n);
            return;
        }
    }

    if (! anyRamp && ! listening)
    {
        // Nothing moves: the general formula below with every factor at its resting value, in a loop
        // without calls that the compiler vectorises.
        const float e = engage.getTargetValue();
        const float g = autoGainRamp.getTargetValue();
        const float m = mixRamp.getTargetValue();
        const float t = deltaRamp.getTargetValue();
        const float v = outputRamp.getTargetValue();
        const float a = brisal::raisedCosine (bypassRamp.getCurrentValue());

        // w is the wet and d the dry sample. Engage blends dry toward wet, g applies auto gain, m
        // mixes against dry, t subtracts dry, and v is the output gain, then a blends back toward
        // dry. At e, g, m, t and v all 1 and a 0, the output is w − d.
        auto mixSteady = [=] (float* io, const float* dry)
        {
            for (int i = 0; i < n; ++i)
            {
                const float w = io[i], d = dry[i];
                const float y = ((((w - d) * e + d) * g - d) * m + d - d * t) * v;
                io[i] = (d - y) * a + y;
            }
        };
        mixSteady (left, dryL);
        mixSteady (right, dryR);
        return;
    }

    // Some ramp is moving or band listen is on: mixWithRamps steps each ramp per sample. The
    // band-listen gain ramp is passed only while listening.
    const brisal::MixRamps ramps { engage, autoGainRamp, mixRamp, deltaRamp, outputRamp, bypassRamp,
                                   listening ? &bandListen.gainRamp() : nullptr, osFade };
    brisal::mixWithRamps (ramps, { left, right, dryL, dryR, scratch.getReadPointer (3), scratch.getReadPointer (4) }, n);
}

void BrisalProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    // The platform sees the block marked as bypassed.
    platform.onAudioBlock (buffer, midi, true);
    midi.clear();
    // Even when bypassed, the output is delayed by the reported latency, so it stays aligned with
    // the processed output.
    passDryDelayed (buffer);
}

void BrisalProcessor::passDryDelayed (juce::AudioBuffer<float>& buffer) noexcept
{
    fixupChannels (buffer);
    if (buffer.getNumChannels() == 0 || scratch.getNumSamples() == 0)
        return;

    const int n = buffer.getNumSamples();
    const int c = outputChannelsInUse (buffer);

    for (int start = 0; start < n; start += subBlockSize)
    {
        const int k = std::min (subBlockSize, n - start);
        float* left = buffer.getWritePointer (0, start);
        // For mono, the right side is a copy of left in scratch channel 0, which pushDryDelay
        // leaves alone because it writes to channels 1 and 2.
        const float* right = left;
        if (c == 2)
            right = buffer.getReadPointer (1, start);
        else
            juce::FloatVectorOperations::copy (scratch.getWritePointer (0), left, k);

        pushDryDelay (left, c == 2 ? right : scratch.getReadPointer (0), k);
        // Left takes the delayed dry left; channel 1 is written only when it is in use.
        juce::FloatVectorOperations::copy (left, scratch.getReadPointer (1), k);
        if (c == 2)
            juce::FloatVectorOperations::copy (buffer.getWritePointer (1, start), scratch.getReadPointer (2), k);
    }
}
