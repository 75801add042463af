// The process-wide update checker: fetches the maker's signed update feed on a background job (once
// a day when an editor opens, or on request), remembers what it found and announces every finished
// check with a change message on the message thread.
#pragma once

#include "online/ProductVersion.h"

#include <juce_cryptography/juce_cryptography.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <mutex>

namespace vemo::online
{
    // Where the feed lives; the setting "updateUrl" replaces it.
    inline constexpr const char* kFeedAddress = "https://vemodsp.com/updates/brisal.json";

    // The public half of the key that signs the feed, as "exponent,modulus" in hexadecimal
    // (RSA, 3072 bits). The private half is kept off this code base.
    inline constexpr const char* kFeedPublicKey =
        "10001,"
        "c3754dca50f7ccbb033294be84c19c635f1e1095a882a47fac35336225bab16a2b9e7bfdb75f6ca0a968642cf13d51d5"
        "861b677745172891183f48c5d7f35b5556dd3a7d1aba2063bea0c06926e1e05c430bed7165c6dbc32875817f484352dc"
        "31ddd50b75097b095be60f571dc0184603cf082c69c894e0cf0b340c6444ea8de515adfdc61376bca9297ba87961de42"
        "7ff59d2741308ce5d321c81a8384165a0f7e61df83ed0c196db020a57e2a60cd47e548417057d4cc43581441000eb4ed"
        "f958e960183c58aa1b577c24119cf0a338486ec80e94dee285120422b48fcc3da63f0ada08c90c49874f3c141faa7b07"
        "4d1d29c4bcb48b4cc6d2864f58d2cdf0ce8b5b8158b08757b2201ac4d7a955641b7b49614dbf67e9b0817df408552ea0"
        "306448a38bfc54d3a3d48dfa41494861b16ed683f3de8f0b2a153ec43d0614e3ad0cba027592411e467f0efe6ff972cb"
        "869bee3151afa2420425cf0631ed30c5a399cbf2b7bf54c728974ce32b49bf5d5b35b7637ed9ab241e793cfe3b777343";

    // What a valid feed says about a newer version.
    struct UpdateInfo
    {
        juce::String latest;     // "1.0.3"
        juce::String released;   // shown in brackets in the alert
        juce::String download;   // this platform's download link; empty when the feed has none
        juce::StringArray notes; // one alert line each
        bool critical = false;
    };

    // -1, 0 or 1: dotted decimal versions compared part by part, a missing part counting as 0 and a
    // part as its leading integer ("v1" counts as 0).
    int compareVersions (const juce::String& a, const juce::String& b);

    // The values of UpdateChecker::state: the outcome of the last check that was not skipped.
    namespace updateState
    {
        inline constexpr int notChecked = 0;      // no check has finished since the module loaded
        inline constexpr int upToDate = 1;        // a valid feed without a newer version
        inline constexpr int updateAvailable = 2; // a valid feed with a newer version
        inline constexpr int failed = 3;          // no valid feed: network, signature or product
    }

    class UpdateChecker : public juce::ChangeBroadcaster
    {
    public:
        using Fetch = std::function<juce::String (const juce::URL&, const juce::String&, int)>;
        using Clock = std::function<juce::int64()>;

        UpdateChecker();
        ~UpdateChecker() override;

        // The one checker of the loaded module, built on first use.
        static UpdateChecker& instance();

        // The automatic check: once per process, while "checkForUpdates" is on and a day has passed
        // since the last check. Message thread.
        void checkIfDue();

        // A check that always fetches. Message thread. Dropped while a check is still running.
        void checkNow();

        // One check on the calling thread (the job's); true when an update is available afterwards.
        bool checkFeed (bool force);

        // True once per critical version and user: the call marks the version's alert as shown.
        bool shouldShowCriticalAlert();

        UpdateInfo getInfo() const;
        bool isUpdateAvailable() const;

        // The setting "updateUrl", else kFeedAddress.
        juce::URL feedUrl() const;

        bool getCheckForUpdates() const;
        void setCheckForUpdates (bool shouldCheck);

        // Both replaceable, so a check can run against a local server and a chosen time.
        Fetch fetch;
        Clock clock;

        juce::RSAKey feedKey;
        juce::String currentVersion { kProductVersion };

        std::atomic<bool> autoCheckStarted { false };
        std::atomic<int> state { updateState::notChecked };

        // Automatic checks are at least this far apart. A stored time at most this far ahead of the
        // clock counts as recent too; one further ahead (a clock that was once wrong) does not.
        static constexpr juce::int64 kCheckIntervalMs = 24 * 60 * 60 * 1000;
        static constexpr int kFetchTimeoutMs = 5000;

    private:
        void startCheck (bool force);

        mutable std::mutex infoLock;
        UpdateInfo info;
        bool updateAvailable = false;

        JUCE_DECLARE_WEAK_REFERENCEABLE (UpdateChecker)
        JUCE_DECLARE_NON_COPYABLE (UpdateChecker)
    };
}
