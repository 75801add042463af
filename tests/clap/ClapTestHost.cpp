#include "tests/clap/ClapTestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <poll.h>
#include <stdexcept>

namespace brisal::clap::test
{
//==============================================================================
ClapModule::ClapModule (const std::string& path) : modulePath (path)
{
    // RTLD_NOW resolves every symbol at load, so a missing one fails here rather than in the
    // middle of a test; RTLD_LOCAL keeps the module's symbols out of the global namespace.
    handle = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);

    if (handle == nullptr)
        throw std::runtime_error (std::string ("cannot load ") + path + ": " + dlerror());

    entryPoint = static_cast<const PluginEntry*> (dlsym (handle, "clap_entry"));

    // The entry must be initialised with the module path before getFactory may be asked for
    // anything.
    if (entryPoint == nullptr || ! entryPoint->init (path.c_str()))
        throw std::runtime_error ("no usable clap_entry in " + path);

    pluginFactory = static_cast<const PluginFactory*> (entryPoint->getFactory (pluginFactoryId));

    if (pluginFactory == nullptr)
        throw std::runtime_error ("no plug-in factory in " + path);
}

ClapModule::~ClapModule()
{
    // deinit runs before dlclose because the entry's code lives inside the library being closed.
    if (entryPoint != nullptr)
        entryPoint->deinit();

    if (handle != nullptr)
        dlclose (handle);
}

ClapModule& module()
{
    // A function-local static: the library is loaded on the first call, shared by every test in
    // the binary and released at program exit.
    static ClapModule loaded (BRISAL_CLAP_MODULE_PATH);
    return loaded;
}

//==============================================================================
void InputEventList::addParameterValue (Id parameter, double value, std::uint32_t time)
{
    // Value-initialised so every field not set below is zero; the header gives size, time, event
    // space, type and no flags, and -1 in note id, port, channel and key is CLAP's wildcard.
    ParamValueEvent event {};
    event.header = { sizeof (ParamValueEvent), time, coreEventSpace, eventParamValue, 0 };
    event.paramId = parameter;
    event.noteId = -1;
    event.portIndex = -1;
    event.channel = -1;
    event.key = -1;
    event.value = value;

    // Events of different sizes are kept as separate byte vectors; get hands out pointers into
    // them in the order they were added.
    auto* bytes = reinterpret_cast<const unsigned char*> (&event);
    stored.emplace_back (bytes, bytes + sizeof (event));
}

void InputEventList::addMidi (std::uint8_t status, std::uint8_t data1, std::uint8_t data2, std::uint32_t time)
{
    MidiEvent event {};
    event.header = { sizeof (MidiEvent), time, coreEventSpace, eventMidi, 0 };
    event.portIndex = 0;
    event.data[0] = status;
    event.data[1] = data1;
    event.data[2] = data2;

    auto* bytes = reinterpret_cast<const unsigned char*> (&event);
    stored.emplace_back (bytes, bytes + sizeof (event));
}

std::uint32_t InputEventList::size (const InputEvents* list)
{
    // These callbacks are plain C function pointers with no object, so the list is found again
    // through the struct's context pointer.
    return static_cast<std::uint32_t> (static_cast<InputEventList*> (list->context)->stored.size());
}

const EventHeader* InputEventList::get (const InputEvents* list, std::uint32_t index)
{
    auto& stored = static_cast<InputEventList*> (list->context)->stored;
    // An index past the end yields null instead of reading outside the stored events.
    return index < stored.size() ? reinterpret_cast<const EventHeader*> (stored[index].data()) : nullptr;
}

bool OutputEventList::tryPush (const OutputEvents* list, const EventHeader* header)
{
    // Parameter values and gesture begin/end are recorded, gestures with value 0; any other type
    // fails the test. Returning true every time means the plug-in never sees a full queue.
    auto& self = *static_cast<OutputEventList*> (list->context);
    EXPECT_EQ (header->spaceId, coreEventSpace);

    if (header->type == eventParamValue)
    {
        EXPECT_EQ (header->size, sizeof (ParamValueEvent));
        const auto& event = *reinterpret_cast<const ParamValueEvent*> (header);
        self.received.push_back ({ header->type, event.paramId, event.value });
    }
    else if (header->type == eventParamGestureBegin || header->type == eventParamGestureEnd)
    {
        EXPECT_EQ (header->size, sizeof (ParamGestureEvent));
        const auto& event = *reinterpret_cast<const ParamGestureEvent*> (header);
        self.received.push_back ({ header->type, event.paramId, 0.0 });
    }
    else
    {
        ADD_FAILURE() << "unexpected event type " << header->type;
    }

    return true;
}

//==============================================================================
TestHost::TestHost (Options optionsIn) : acceptsResizeRequests (optionsIn.acceptsResizeRequests), options (optionsIn)
{
    clapHost.clapVersion = abiVersion;
    // from() depends on hostData pointing at this object, so the TestHost must keep its address
    // for as long as the plug-in holds the host.
    clapHost.hostData = this;
    clapHost.name = "BRISAL test host";
    clapHost.vendor = "Vemo DSP";
    clapHost.url = "";
    clapHost.version = "1.0.0";

    clapHost.getExtension = [] (const Host* h, const char* id) -> const void* {
        auto& self = from (h);

        // Params, state, latency and gui are always offered; timer and fd support only when the
        // options ask for them, so tests can run the plug-in without either.
        if (std::strcmp (id, paramsId) == 0) return &self.params;
        if (std::strcmp (id, stateId) == 0) return &self.state;
        if (std::strcmp (id, latencyId) == 0) return &self.latency;
        if (std::strcmp (id, timerSupportId) == 0 && self.options.offersTimerSupport) return &self.timers;
        if (std::strcmp (id, posixFdSupportId) == 0 && self.options.offersFdSupport) return &self.fds;
        if (std::strcmp (id, guiId) == 0) return &self.gui;
        return nullptr;
    };
    clapHost.requestRestart = [] (const Host* h) {
        auto& self = from (h);
        ++self.restartRequests;
        // The calling thread is kept so tests can check where restart was requested from.
        self.restartRequestThread = std::this_thread::get_id();
    };
    clapHost.requestProcess = [] (const Host*) {};
    clapHost.requestCallback = [] (const Host* h) {
        auto& self = from (h);
        ++self.callbackRequests;
        // Only sets a flag; the plug-in's onMainThread runs later, from runMainLoopOnce.
        self.callbackPending = true;
    };

    params.rescan = [] (const Host* h, std::uint32_t flags) { from (h).rescans.push_back (flags); };
    params.clear = [] (const Host*, Id, std::uint32_t) {};
    params.requestFlush = [] (const Host* h) { ++from (h).flushRequests; };

    state.markDirty = [] (const Host* h) { ++from (h).dirtyMarks; };
    latency.changed = [] (const Host* h) { ++from (h).latencyChangedCalls; };

    timers.registerTimer = [] (const Host* h, std::uint32_t period, Id* id) {
        auto& self = from (h);

        // isInsideInit is raised by ClapInstance around the plug-in's init, so registrations made
        // there are refused and counted.
        if (self.isInsideInit)
        {
            ++self.registrationsRefusedDuringInit;
            return false;
        }

        *id = self.nextTimerId++;
        self.registeredTimers[*id] = period;
        return true;
    };
    // erase returns how many entries it removed, so unregistering an unknown id reports false.
    timers.unregisterTimer = [] (const Host* h, Id id) { return from (h).registeredTimers.erase (id) == 1; };

    fds.registerFd = [] (const Host* h, int fd, std::uint32_t flags) {
        auto& self = from (h);

        if (self.isInsideInit)
        {
            ++self.registrationsRefusedDuringInit;
            return false;
        }

        // emplace does not overwrite, so registering an fd a second time fails and keeps the first
        // flags.
        return self.registeredFds.emplace (fd, flags).second;
    };
    fds.modifyFd = [] (const Host* h, int fd, std::uint32_t flags) {
        auto& self = from (h);
        auto found = self.registeredFds.find (fd);

        // Only an fd registered earlier can change its flags.
        if (found == self.registeredFds.end())
            return false;

        found->second = flags;
        return true;
    };
    fds.unregisterFd = [] (const Host* h, int fd) { return from (h).registeredFds.erase (fd) == 1; };

    gui.resizeHintsChanged = [] (const Host* h) { ++from (h).resizeHintChanges; };
    gui.requestResize = [] (const Host* h, std::uint32_t width, std::uint32_t height) {
        auto& self = from (h);
        self.resizeRequests.emplace_back (width, height);
        // Every request is recorded; the answer is acceptsResizeRequests, copied from the options
        // at construction.
        return self.acceptsResizeRequests;
    };
    gui.requestShow = [] (const Host*) { return false; };
    gui.requestHide = [] (const Host*) { return false; };
    gui.closed = [] (const Host*, bool) {};
}

TestHost& TestHost::from (const Host* h)
{
    return *static_cast<TestHost*> (h->hostData);
}

void TestHost::runMainLoopOnce (const Plugin& plugin)
{
    if (! registeredFds.empty())
    {
        std::vector<pollfd> polled;

        for (auto [fd, flags] : registeredFds)
            polled.push_back ({ fd, static_cast<short> (((flags & fdRead) != 0 ? POLLIN : 0) | ((flags & fdWrite) != 0 ? POLLOUT : 0)), 0 });

        if (poll (polled.data(), polled.size(), 0) > 0)
        {
            auto* support = static_cast<const PluginPosixFdSupport*> (plugin.getExtension (&plugin, posixFdSupportId));

            for (auto& p : polled)
            {
                // Descriptors with no events are skipped, as is everything when the plug-in offers
                // no fd extension.
                if (p.revents == 0 || support == nullptr)
                    continue;

                ++readyFdsHandedOver;
                // POLLIN is passed on as read and POLLERR as error.
                support->onFd (&plugin, p.fd, ((p.revents & POLLIN) != 0 ? fdRead : 0u) | ((p.revents & POLLERR) != 0 ? fdError : 0u));

                // A second zero-timeout poll after the handler returns 0 when no input is left,
                // which counts as the plug-in having drained the descriptor.
                pollfd again { p.fd, POLLIN, 0 };

                if (poll (&again, 1, 0) == 0)
                    ++handedOverFdsDrained;
            }
        }
    }

    if (! registeredTimers.empty())
    {
        auto* support = static_cast<const PluginTimerSupport*> (plugin.getExtension (&plugin, timerSupportId));
        // Every registered timer fires once per call, whatever its period.
        const auto due = registeredTimers; // the plug-in may change the set while handling one

        for (auto [id, period] : due)
            if (support != nullptr)
                support->onTimer (&plugin, id);
    }

    // exchange clears the flag before the call, so a request made inside onMainThread stays
    // pending for the next round.
    if (callbackPending.exchange (false))
        plugin.onMainThread (&plugin);
}

//==============================================================================
ClapInstance::ClapInstance (const ClapModule& module, TestHost& hostIn) : host (hostIn)
{
    const auto* descriptor = module.factory().getPluginDescriptor (&module.factory(), 0);
    // Always the factory's first descriptor, index 0.
    instance = module.factory().createPlugin (&module.factory(), host.host(), descriptor->id);

    if (instance == nullptr)
        throw std::runtime_error ("the plug-in was not created");

    host.isInsideInit = true;
    const bool initialised = instance->init (instance);
    host.isInsideInit = false;

    if (! initialised)
        throw std::runtime_error ("the plug-in did not initialise");
}

ClapInstance::~ClapInstance()
{
    // Processing is stopped and the plug-in deactivated before destroy; deactivate does nothing
    // for a plug-in that was never activated.
    deactivate();
    instance->destroy (instance);
}

bool ClapInstance::activate (double sampleRate, std::uint32_t maxFrames)
{
    // The minimum frame count passed is 1; processing is started only after a successful
    // activation.
    isActive = instance->activate (instance, sampleRate, 1, maxFrames);
    isProcessing = isActive && instance->startProcessing (instance);
    return isActive && isProcessing;
}

void ClapInstance::deactivate()
{
    if (isProcessing)
        instance->stopProcessing (instance);

    if (isActive)
        instance->deactivate (instance);

    isProcessing = isActive = false;
}

std::vector<std::vector<float>> ClapInstance::process (const std::vector<std::vector<float>>& input, int outputChannels,
                                                       const InputEventList* in, OutputEventList* out)
{
    // The frame count comes from the first input channel, so with no input channels the block has
    // zero frames.
    const auto frames = input.empty() ? 0u : static_cast<std::uint32_t> (input[0].size());
    // Output samples the plug-in leaves unwritten keep the value -99.
    std::vector<std::vector<float>> output (static_cast<size_t> (outputChannels), std::vector<float> (frames, -99.0f));

    std::vector<float*> inputPointers, outputPointers;

    // AudioBuffer wants non-const float pointers, hence the const_cast on the caller's input.
    for (auto& channel : input)
        inputPointers.push_back (const_cast<float*> (channel.data()));

    for (auto& channel : output)
        outputPointers.push_back (channel.data());

    // Only 32-bit data, no 64-bit pointer, latency 0 and a constant mask of 0.
    AudioBuffer inputBuffer { inputPointers.data(), nullptr, static_cast<std::uint32_t> (input.size()), 0, 0 };
    AudioBuffer outputBuffer { outputPointers.data(), nullptr, static_cast<std::uint32_t> (outputChannels), 0, 0 };

    InputEventList noEvents;
    OutputEventList ignored;

    Process block {};
    // A steady time of -1 tells the plug-in none is available; the value-initialised block leaves
    // the transport null.
    block.steadyTime = -1;
    block.framesCount = frames;
    block.audioInputs = &inputBuffer;
    block.audioOutputs = &outputBuffer;
    // One input and one output port are always declared, even when a vector is empty.
    block.audioInputsCount = 1;
    block.audioOutputsCount = 1;
    // Empty local lists stand in when the caller passes none, so the plug-in never receives a null
    // event list.
    block.inEvents = in != nullptr ? in->events() : noEvents.events();
    block.outEvents = out != nullptr ? out->events() : ignored.events();

    EXPECT_EQ (instance->process (instance, &block), processContinue);
    return output;
}

std::vector<ParamInfo> ClapInstance::parameterInfos() const
{
    const auto* params = extension<PluginParams> (paramsId);
    // The vector is sized by count first, then each entry is filled by getInfo at its index.
    std::vector<ParamInfo> infos (params->count (instance));

    for (std::uint32_t i = 0; i < infos.size(); ++i)
        EXPECT_TRUE (params->getInfo (instance, i, &infos[i]));

    return infos;
}

Id ClapInstance::parameterIdNamed (const std::string& name) const
{
    // Linear search by exact name; the first match wins, and a miss fails the test and returns
    // invalidId.
    for (const auto& info : parameterInfos())
        if (name == info.name)
            return info.id;

    ADD_FAILURE() << "no parameter named " << name;
    return invalidId;
}

double ClapInstance::value (Id id) const
{
    // Stays -1 when getValue fails.
    double result = -1.0;
    EXPECT_TRUE (extension<PluginParams> (paramsId)->getValue (instance, id, &result));
    return result;
}

std::string ClapInstance::text (Id id, double value) const
{
    // Zeroed so the returned string ends at the first byte the plug-in did not write.
    char buffer[nameCapacity] = {};
    EXPECT_TRUE (extension<PluginParams> (paramsId)->valueToText (instance, id, value, buffer, sizeof (buffer)));
    return buffer;
}

void ClapInstance::flush (const InputEventList& in, OutputEventList* out)
{
    OutputEventList ignored;
    // Output events go to a throwaway list when the caller passes none.
    extension<PluginParams> (paramsId)->flush (instance, in.events(), out != nullptr ? out->events() : ignored.events());
}

namespace
{
// Streams that move a few bytes per call, as real hosts' streams may.
constexpr std::uint64_t streamStep = 7;

// Reading position over borrowed bytes; the vector must outlive the stream that uses it.
struct ReadSource
{
    const std::vector<char>& bytes;
    size_t position = 0;
};
} // namespace

std::vector<char> ClapInstance::saveState() const
{
    std::vector<char> bytes;
    // Takes at most streamStep bytes of each write and reports how many, so a plug-in writing 20
    // bytes needs calls of 7, 7 and 6.
    OutputStream stream { &bytes, [] (const OutputStream* s, const void* data, std::uint64_t size) -> std::int64_t {
                             auto& destination = *static_cast<std::vector<char>*> (s->context);
                             const auto n = std::min (size, streamStep);
                             destination.insert (destination.end(), static_cast<const char*> (data), static_cast<const char*> (data) + n);
                             return static_cast<std::int64_t> (n);
                         } };

    EXPECT_TRUE (extension<PluginState> (stateId)->save (instance, &stream));
    return bytes;
}

bool ClapInstance::loadState (const std::vector<char>& bytes) const
{
    ReadSource source { bytes };
    InputStream stream { &source, [] (const InputStream* s, void* buffer, std::uint64_t size) -> std::int64_t {
                            auto& from = *static_cast<ReadSource*> (s->context);
                            // The remaining byte count caps each read, so at the end the callback
                            // returns 0, the end of the stream.
                            const auto n = std::min<std::uint64_t> ({ size, streamStep, from.bytes.size() - from.position });
                            std::memcpy (buffer, from.bytes.data() + from.position, n);
                            from.position += n;
                            return static_cast<std::int64_t> (n);
                        } };

    return extension<PluginState> (stateId)->load (instance, &stream);
}
} // namespace brisal::clap::test
