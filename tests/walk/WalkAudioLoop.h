// The audio thread a walk's host runs: a 440 Hz sine at a quarter of full scale, block after block,
// controller messages the test queued handed to the next block, and the count and peak of what came out.
#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace walk
{
class WalkAudioLoop
{
public:
    struct Controller
    {
        int channel, controller, value;
    };

    // Processes one block: the tone (one channel's worth) and the controllers queued since the last
    // block in; the output's peak out (NaN when a sample was not finite).
    using ProcessBlock = std::function<float (const std::vector<float>& tone, const std::vector<Controller>& controllers)>;

    ~WalkAudioLoop() { stop(); }

    bool isRunning() const { return audio.joinable(); }

    void start (double rate, int blockSize, ProcessBlock process)
    {
        if (isRunning())
            return;

        stopping = false;
        audio = std::thread ([this, rate, blockSize, process = std::move (process)]
        {
            std::vector<float> tone ((size_t) blockSize);
            std::vector<Controller> controllers;
            double phase = 0.0;

            while (! stopping.load())
            {
                for (auto& sample : tone)
                {
                    sample = 0.25f * (float) std::sin (phase);
                    phase += 2.0 * juce::MathConstants<double>::pi * 440.0 / rate;
                }

                {
                    const std::lock_guard<std::mutex> lock (queueLock);
                    controllers.swap (queued);
                    queued.clear();
                }

                const auto level = process (tone, controllers);
                if (! std::isfinite (level) || level > peak.load())
                    peak.store (level);
                ++blocks;
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
        });
    }

    void stop()
    {
        if (! isRunning())
            return;

        stopping = true;
        audio.join();
    }

    void queueController (int channel, int controller, int value)
    {
        const std::lock_guard<std::mutex> lock (queueLock);
        queued.push_back ({ channel, controller, value });
    }

    long blocksProcessed() const { return blocks.load(); }
    float outputPeak() const { return peak.load(); }

private:
    std::thread audio;
    std::atomic<bool> stopping { false };
    std::atomic<long> blocks { 0 };
    std::atomic<float> peak { 0.0f };
    std::mutex queueLock;
    std::vector<Controller> queued;
};
} // namespace walk
