/*
 * Test signals and a driver that runs a BrisalProcessor through them. `noise` and `sine` build
 * Stereo inputs. `prepare` sets the bus layout, rate and block size and calls `prepareToPlay`.
 * `process` then cuts the input into blocks, runs each block through `processBlock` and joins the
 * outputs. `setParameter` can be called from the `beforeBlock` callback to change a parameter at a
 * chosen block.
 */
#include "tests/support/ProcessorHarness.h"

#include <cmath>

namespace testsupport
{
Stereo noise (int numSamples, float level, juce::int64 seed)
{
    // A fixed seed gives the same samples on every run.
    juce::Random random (seed);
    Stereo s;
    s.left.resize ((size_t) numSamples);
    s.right.resize ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        // `nextFloat` in [0, 1) maps to [−level, level); the left value is drawn first, so the
        // channels differ.
        s.left[(size_t) i] = level * (2.0f * random.nextFloat() - 1.0f);
        s.right[(size_t) i] = level * (2.0f * random.nextFloat() - 1.0f);
    }
    return s;
}

Stereo sine (int numSamples, double frequency, double rate, float level)
{
    Stereo s;
    s.left.resize ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
        s.left[(size_t) i] = level * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate);
    s.right = s.left;
    return s;
}

void setParameter (BrisalProcessor& p, const char* id, float value)
{
    auto* param = p.apvts.getParameter (id);
    jassert (param != nullptr);
    // The real value is converted to the normalised 0..1 range, and the call also reaches
    // listeners such as the host.
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

void prepare (BrisalProcessor& p, double rate, int blockSize, int numInputs, int numOutputs)
{
    juce::AudioProcessor::BusesLayout layout;
    // `canonicalChannelSet` turns a channel count into a layout: 1 gives mono and 2 gives stereo.
    layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (numInputs));
    layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (numOutputs));
    p.setBusesLayout (layout);
    p.setRateAndBufferSizeDetails (rate, blockSize);
    p.prepareToPlay (rate, blockSize);
}

Stereo process (BrisalProcessor& p, const Stereo& input, int blockSize, const std::function<void (int)>& beforeBlock)
{
    const int total = (int) input.size();
    // The buffer is wide enough for the larger of the input and output channel counts.
    const int channels = std::max (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;
    Stereo out;
    out.left.reserve ((size_t) total);
    out.right.reserve ((size_t) total);

    for (int start = 0, block = 0; start < total; start += blockSize, ++block)
    {
        // The last block may be short: 1000 samples in blocks of 512 run as 512 and then 488.
        const int n = std::min (blockSize, total - start);
        // `avoidReallocating` lets a short last block reuse the existing memory.
        buffer.setSize (channels, n, false, false, true);
        // Cleared so that channels with nothing copied into them start silent, and no earlier
        // block's output is left behind.
        buffer.clear();
        buffer.copyFrom (0, 0, input.left.data() + start, n);
        // With a mono input, only the left signal goes in.
        if (channels > 1 && p.getTotalNumInputChannels() > 1)
            buffer.copyFrom (1, 0, input.right.data() + start, n);
        if (beforeBlock)
            beforeBlock (block);
        p.processBlock (buffer, midi);
        out.left.insert (out.left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
        // With a single channel, the right output repeats channel 0.
        const int rightChannel = channels > 1 ? 1 : 0;
        out.right.insert (out.right.end(), buffer.getReadPointer (rightChannel), buffer.getReadPointer (rightChannel) + n);
    }
    return out;
}
} // namespace testsupport
