// Drives a bare BrisalProcessor with real audio, block by block, as a host's audio thread would.
#pragma once

#include "engine/BrisalProcessor.h"

#include <vector>

namespace testsupport
{
struct Stereo
{
    std::vector<float> left, right;
    std::size_t size() const noexcept { return left.size(); }
};

/** A deterministic noise pair, different on each channel. */
Stereo noise (int numSamples, float level = 0.5f, juce::int64 seed = 1);

/** A sine on both channels. */
Stereo sine (int numSamples, double frequency, double rate, float level = 0.5f);

/** Sets a parameter by its real value, as the editor or host would. */
void setParameter (BrisalProcessor&, const char* id, float value);

/** Configures the buses, prepares the processor and leaves it ready to process. */
void prepare (BrisalProcessor&, double rate, int blockSize, int numInputs = 2, int numOutputs = 2);

/** Runs the input through processBlock in blocks of blockSize, calling beforeBlock (blockIndex) first. */
Stereo process (BrisalProcessor&, const Stereo& input, int blockSize,
                const std::function<void (int)>& beforeBlock = {});
} // namespace testsupport
