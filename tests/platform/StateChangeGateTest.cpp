// The fade gate sample by sample: fade-out, acknowledgement, hold, fade-in, give-up and host bypass.
#include "platform/StateChangeGate.h"
#include "tests/support/SampleSearch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace tessara;

namespace
{
// The rate used unless a case sets another; at it the 50 ms hold is 2400 samples and 250 ms is
// 12000.
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr double kHoldMs = 50.0;

// Feeds DC through the gate block by block and records the output of the first channel.
class GateRun
{
public:
    // `latencyIn` is handed to every `process` call, and the hold grows by that many samples.
    explicit GateRun (int latencyIn = 0, double rateIn = kRate) : latency (latencyIn), rate (rateIn) {}

    void block (int n = kBlock)
    {
        // Both channels carry DC 1.0, so each output sample is the gain itself; the check that
        // left equals right shows one gain is applied to both channels.
        std::vector<float> left ((size_t) n, 1.0f), right ((size_t) n, 1.0f);
        float* channels[] = { left.data(), right.data() };
        // `beginBlock` comes before each `process`, because the block acts on the requests it saw
        // at its start (see BlockWorksWithTheIdsItStartedWith).
        gate.beginBlock();
        gate.process (channels, 2, n, rate, latency, kHoldMs);
        for (int i = 0; i < n; ++i)
        {
            ASSERT_EQ (left[(size_t) i], right[(size_t) i]);
            output.push_back (left[(size_t) i]);
        }
    }

    void blocks (int count)
    {
        for (int i = 0; i < count; ++i)
            block();
    }

    // Both searches start at index `from`; the tests compare the result with `output.size()` to
    // mean that no such sample follows.
    size_t firstNot (float value, size_t from) const { return testsupport::firstNot (output, value, from); }
    size_t firstEqual (float value, size_t from) const { return testsupport::firstEqual (output, value, from); }

    // Compares neighbours across the whole concatenated run, so a jump at a block edge counts too;
    // the tests keep it below 0.007 to show there is no click.
    float largestStep() const
    {
        float step = 0.0f;
        for (size_t i = 1; i < output.size(); ++i)
            step = std::max (step, std::abs (output[i] - output[i - 1]));
        return step;
    }

    StateChangeGate gate;
    std::vector<float> output;
    int latency;
    double rate;
};
} // namespace

TEST (StateChangeGate, PassesAudioUntouchedWhileNoRequestIsOpen)
{
    GateRun run;
    run.blocks (4);
    EXPECT_EQ (run.firstNot (1.0f, 0), run.output.size());
}

TEST (StateChangeGate, FadesOutOver240SamplesAcknowledgesHoldsAndFadesInOver480)
{
    GateRun run;
    run.block();
    const auto start = run.output.size();

    // Raised between blocks, so the next block starts fading at its first sample.
    const auto id = run.gate.raiseRequest();
    run.block();

    // Raised-cosine fade-out: strictly falling, and exactly silent from sample 240 on
    // (the float ramp leaves a residue at sample 239).
    EXPECT_LT (run.output[start], 1.0f);
    for (size_t i = start + 1; i < start + 240; ++i)
        EXPECT_LT (run.output[i], run.output[i - 1]) << i - start;
    for (size_t i = start + 240; i < run.output.size(); ++i)
        ASSERT_EQ (run.output[i], 0.0f) << i - start;
    EXPECT_TRUE (run.gate.hasAcknowledged (id));

    // These 1536 extra samples stay silent, because nothing has released the request yet.
    run.blocks (3); // the message thread takes a while
    const auto released = run.output.size();
    run.gate.release (id);
    run.blocks (8);

    // The hold counts from the release, not from the start of the silence: 2400 samples is 50 ms
    // at 48 kHz with no latency.
    EXPECT_EQ (run.firstNot (0.0f, start + 240), released + 2400);

    const auto fadeIn = released + 2400;
    for (size_t i = fadeIn + 1; i < fadeIn + 480; ++i)
        EXPECT_GT (run.output[i], run.output[i - 1]) << i - fadeIn;
    // The fade-in reaches exactly 1 on its 480th sample, index `fadeIn + 479`, and the next check
    // shows it stays there.
    EXPECT_EQ (run.firstEqual (1.0f, fadeIn), fadeIn + 479);
    EXPECT_EQ (run.firstNot (1.0f, fadeIn + 479), run.output.size());

    EXPECT_LT (run.largestStep(), 0.007f);
}

TEST (StateChangeGate, HoldLengthFollowsLatencyAndSampleRate)
{
    struct Case
    {
        int latency;
        double rate;
        size_t hold;
    };
    // Hold = max(latency, 0) + 50 ms at the rate: 128 + 2400 = 2528, and 44100 × 0.05 = 2205.
    const Case cases[] = {
        { 0, 48000.0, 2400 },
        { 128, 48000.0, 2528 },
        { -5, 48000.0, 2400 },   // a negative latency counts as none
        { 0, 44100.0, 2205 },
        { 0, 0.0, 2205 },        // no rate reported: 44.1 kHz is assumed
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "latency " << c.latency << " rate " << c.rate);
        GateRun run (c.latency, c.rate);
        const auto id = run.gate.raiseRequest();
        // Two blocks (1024 samples) are well past the 240-sample fade, so the request is
        // acknowledged before the release.
        run.blocks (2);
        ASSERT_TRUE (run.gate.hasAcknowledged (id));
        const auto released = run.output.size();
        run.gate.release (id);
        run.blocks (10);
        EXPECT_EQ (run.firstNot (0.0f, released), released + c.hold);
    }
}

TEST (StateChangeGate, GivesUpAfter250MillisecondsOfSilenceThenHoldsAndReturns)
{
    GateRun run;
    const auto id = run.gate.raiseRequest();
    run.blocks (24); // 12288 samples, the first fade included: more than 12000

    // Giving up records the request's id in `abandonedId`.
    EXPECT_EQ (run.gate.abandonedId.load(), id);
    const auto abandonedAt = run.output.size();

    run.blocks (10);
    // Even after giving up, the gate holds 2400 silent samples before the fade-in; 10 blocks (5120
    // samples) cover 2400 + 480, so the last sample is back at 1.
    EXPECT_EQ (run.firstNot (0.0f, abandonedAt), abandonedAt + 2400);
    EXPECT_EQ (run.output.back(), 1.0f);

    // The change runs later; its release no longer touches the sound.
    const auto beforeRelease = run.output.size();
    // A release that comes after the request was abandoned must leave the output at 1 and cause no
    // step.
    run.gate.release (id);
    run.blocks (2);
    EXPECT_EQ (run.firstNot (1.0f, beforeRelease), run.output.size());
    EXPECT_LT (run.largestStep(), 0.007f);
}

TEST (StateChangeGate, StaysSilentWhileWaitingJustBelowTheGiveUpPoint)
{
    GateRun run;
    const auto id = run.gate.raiseRequest();
    // 23 × 512 = 11776 is below the 12000-sample give-up point, so the request is still open.
    run.blocks (23); // 11776 samples

    EXPECT_NE (run.gate.abandonedId.load(), id);
    EXPECT_EQ (run.output.back(), 0.0f);
}

TEST (StateChangeGate, NewRequestDuringFadeInFadesOutFromWhereItIs)
{
    GateRun run;
    const auto first = run.gate.raiseRequest();
    run.block();
    run.gate.release (first);
    // The release came after one block, so 2560 − 2400 = 160 samples of the 480-sample fade-in
    // have run, and the gain is between 0 and 1.
    run.blocks (5); // hold 2400 and part of the fade-in
    const auto fadeInValue = run.output.back();
    ASSERT_GT (fadeInValue, 0.0f);
    ASSERT_LT (fadeInValue, 1.0f);

    // The fade-out starts from that partial gain; the step check shows it does not jump back to 1
    // first.
    const auto second = run.gate.raiseRequest();
    run.block();
    EXPECT_TRUE (run.gate.hasAcknowledged (second));
    EXPECT_LT (run.largestStep(), 0.007f);
}

TEST (StateChangeGate, NewRequestWhileHoldingIsAcknowledgedInSilence)
{
    GateRun run;
    const auto first = run.gate.raiseRequest();
    run.block();
    run.gate.release (first);
    // One block is only 512 of the 2400 hold samples.
    run.block(); // holding

    const auto second = run.gate.raiseRequest();
    const auto from = run.output.size();
    run.block();
    EXPECT_TRUE (run.gate.hasAcknowledged (second));
    // The output never leaves silence: the second request is acknowledged without any fade-in in
    // between.
    EXPECT_EQ (run.firstNot (0.0f, from), run.output.size());
}

TEST (StateChangeGate, HostBypassedBlockAcknowledgesAnOpenRequestAtOnce)
{
    StateChangeGate gate;
    const auto id = gate.raiseRequest();
    // With no `process` call, a bypassed block acknowledges the open request at once and sets the
    // gain to 0.
    gate.beginBypassedBlock();
    EXPECT_TRUE (gate.hasAcknowledged (id));
    EXPECT_EQ (gate.gain.load(), 0.0f);

    gate.release (id);
    // Once the request is released, the next bypassed block sets the gain straight to 1, with no
    // hold.
    gate.beginBypassedBlock();
    EXPECT_EQ (gate.gain.load(), 1.0f);
}

TEST (StateChangeGate, BlockWorksWithTheIdsItStartedWith)
{
    GateRun run;
    run.gate.beginBlock();
    run.gate.raiseRequest(); // arrives mid-block: the next block fades

    std::vector<float> samples ((size_t) kBlock, 1.0f);
    float* channels[] = { samples.data() };
    // This call belongs to the block begun before the request, so it passes the signal at 1.
    run.gate.process (channels, 1, kBlock, kRate, 0, kHoldMs);
    EXPECT_EQ (samples.back(), 1.0f);

    // The next `beginBlock` sees the request, and the block ends silent after its 240-sample
    // fade-out.
    run.block();
    EXPECT_EQ (run.output.back(), 0.0f);
}

TEST (StateChangeGate, AcknowledgementComparesAcrossWrapAround)
{
    StateChangeGate gate;
    // Setting the counter to the largest int32 makes the next raise wrap to the smallest.
    gate.requestId = std::numeric_limits<int32_t>::max();
    const auto id = gate.raiseRequest();
    EXPECT_EQ (id, std::numeric_limits<int32_t>::min());
    EXPECT_FALSE (gate.hasAcknowledged (id));

    gate.acknowledgedId = id;
    EXPECT_TRUE (gate.hasAcknowledged (id));
    // An acknowledgement of the wrapped id also covers the id just before the wrap, so ids are
    // compared by the order they were raised in, not by plain value.
    EXPECT_TRUE (gate.hasAcknowledged (std::numeric_limits<int32_t>::max()));
}
