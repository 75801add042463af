// A small CLAP host for tests: loads the built module with dlopen, offers the host extensions the module
// uses, records what the plug-in asks of it, and drives instances the way a host does.
#pragma once

#include "plugin/clap/ClapAbi.h"

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace brisal::clap::test
{
/** The loaded module: entry initialised on load, deinitialised and unloaded on destruction. */
class ClapModule
{
public:
    explicit ClapModule (const std::string& path);
    ~ClapModule();

    const PluginEntry& entry() const { return *entryPoint; }
    const PluginFactory& factory() const { return *pluginFactory; }
    const std::string& path() const { return modulePath; }

private:
    std::string modulePath;
    void* handle = nullptr;
    const PluginEntry* entryPoint = nullptr;
    const PluginFactory* pluginFactory = nullptr;
};

/** The module under test, loaded once for the whole run. */
ClapModule& module();

/** Events handed to process() or flush(). */
class InputEventList
{
public:
    void addParameterValue (Id parameter, double value, std::uint32_t time = 0);
    void addMidi (std::uint8_t status, std::uint8_t data1, std::uint8_t data2, std::uint32_t time = 0);
    const InputEvents* events() const { return &list; }

private:
    static std::uint32_t size (const InputEvents*);
    static const EventHeader* get (const InputEvents*, std::uint32_t index);

    std::vector<std::vector<unsigned char>> stored;
    InputEvents list { this, &size, &get };
};

/** Events the plug-in sends back. */
class OutputEventList
{
public:
    struct Received
    {
        std::uint16_t type;
        Id parameter;
        double value;
    };

    const OutputEvents* events() const { return &list; }
    std::vector<Received> received;

private:
    static bool tryPush (const OutputEvents*, const EventHeader*);
    OutputEvents list { this, &tryPush };
};

class TestHost
{
public:
    struct Options
    {
        bool offersFdSupport = true;
        bool offersTimerSupport = true;
        bool acceptsResizeRequests = true;
    };

    TestHost() : TestHost (Options {}) {}
    explicit TestHost (Options);

    const Host* host() const { return &clapHost; }

    /** Does what a host's main loop does for one plug-in: ready descriptors, due timers, callbacks. */
    void runMainLoopOnce (const Plugin&);

    std::map<int, std::uint32_t> registeredFds;
    std::map<Id, std::uint32_t> registeredTimers;
    int readyFdsHandedOver = 0;
    int handedOverFdsDrained = 0; // the plug-in read what was waiting
    std::atomic<int> callbackRequests { 0 };
    std::atomic<int> flushRequests { 0 };
    std::atomic<bool> callbackPending { false };
    int restartRequests = 0;
    std::thread::id restartRequestThread;
    int latencyChangedCalls = 0;
    std::vector<std::uint32_t> rescans;
    int dirtyMarks = 0;

    // Like strict hosts, this one refuses timer and descriptor registrations while the plug-in's init runs.
    bool isInsideInit = false;
    int registrationsRefusedDuringInit = 0;

    // What the plug-in asked of the host's window.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> resizeRequests;
    int resizeHintChanges = 0;
    bool acceptsResizeRequests = true;

private:
    static TestHost& from (const Host*);

    Options options;
    Host clapHost {};
    HostParams params {};
    HostState state {};
    HostLatency latency {};
    HostTimerSupport timers {};
    HostPosixFdSupport fds {};
    HostGui gui {};
    Id nextTimerId = 1;
};

/** One plug-in instance made through the module's factory and initialised. */
class ClapInstance
{
public:
    ClapInstance (const ClapModule&, TestHost&);
    ~ClapInstance();

    const Plugin& plugin() const { return *instance; }

    template <typename Extension>
    const Extension* extension (const char* id) const
    {
        return static_cast<const Extension*> (instance->getExtension (instance, id));
    }

    bool activate (double sampleRate = 48000.0, std::uint32_t maxFrames = 256);
    void deactivate();

    /** One block of audio: channel buffers in, output channel count, events both ways. */
    std::vector<std::vector<float>> process (const std::vector<std::vector<float>>& input, int outputChannels,
                                             const InputEventList* in = nullptr, OutputEventList* out = nullptr);

    Id parameterIdNamed (const std::string& name) const;
    std::vector<ParamInfo> parameterInfos() const;
    double value (Id) const;
    std::string text (Id, double value) const;

    /** Sets parameter values through params.flush, as a host does while audio is stopped. */
    void flush (const InputEventList&, OutputEventList* out = nullptr);

    std::vector<char> saveState() const;
    bool loadState (const std::vector<char>&) const;

private:
    TestHost& host;
    const Plugin* instance = nullptr;
    bool isActive = false;
    bool isProcessing = false;
};
} // namespace brisal::clap::test
