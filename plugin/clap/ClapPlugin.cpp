/*
 * Adapts a JUCE AudioProcessor to the CLAP plug-in ABI. The constructor fills the plug-in's
 * function table with lambdas that recover this object from pluginData, and static extension
 * tables route host calls the same way. init looks up host extensions, joins the shared message
 * loop, and creates the processor and its parameter map. activate prepares audio, and process runs
 * host buffers through a private buffer in pieces no larger than the prepared size. Parameter
 * changes from the processor are queued and sent as output events from process or flush. Latency,
 * parameter-info and state changes set atomic flags that onMainThread acts on after a requested
 * host callback.
 */
#include "plugin/clap/ClapPlugin.h"

#include "plugin/clap/ClapStateStreams.h"

#include <cstring>
#include <limits>

namespace brisal::clap
{
namespace
{
// Set while this thread applies a change that came from the host, so that it is not echoed back.
thread_local bool isApplyingHostChange = false;

// The destructor restores the previous value rather than false, so nested host changes on one
// thread keep the flag set until the outermost one ends.
struct ScopedHostChange
{
    ScopedHostChange() noexcept : previous (isApplyingHostChange) { isApplyingHostChange = true; }
    ~ScopedHostChange() { isApplyingHostChange = previous; }
    bool previous;
};

// Audio is prepared for at most this many frames; larger host blocks are processed in pieces.
constexpr std::uint32_t maxPreparedFrames = 65536;

// Room for the MIDI of one block; further events in a flooded block are dropped rather than allocate.
constexpr int midiBufferBytes = 16384;
// Each MIDI event is counted as its data bytes plus an int32 and a uint16 of bookkeeping, e.g. a
// three-byte note-on costs 3 + 4 + 2 = 9 bytes.
constexpr int midiEventOverhead = static_cast<int> (sizeof (std::int32_t) + sizeof (std::uint16_t));

struct LayoutConfigInfo
{
    const char* name;
    int inputChannels;
    int outputChannels;
};

// Config ids are positions in this table, which layoutConfigInfo and selectLayoutConfig index
// directly.
constexpr LayoutConfigInfo layoutConfigs[ClapPlugin::numLayoutConfigs] = {
    { "Stereo", 2, 2 },
    { "Mono", 1, 1 },
    { "Mono to Stereo", 1, 2 },
};

const char* portTypeFor (int channels) noexcept
{
    // Channel counts other than 1 or 2 get a null port type.
    return channels == 1 ? portTypeMono : channels == 2 ? portTypeStereo : nullptr;
}

template <typename Extension>
const Extension* hostExtension (const Host& host, const char* id)
{
    // A host without getExtension yields null for every extension, which each caller treats as not
    // supported.
    if (host.getExtension == nullptr)
        return nullptr;

    return static_cast<const Extension*> (host.getExtension (&host, id));
}

void copyName (const char* text, char* destination)
{
    // strncpy leaves a truncated copy unterminated, so the last byte is set explicitly.
    std::strncpy (destination, text, nameCapacity - 1);
    destination[nameCapacity - 1] = 0;
}
} // namespace

//==============================================================================
ClapPlugin::ClapPlugin (const Host& hostIn, const PluginDescriptor& descriptor)
    : host (hostIn)
{
    plugin.descriptor = &descriptor;
    plugin.pluginData = this;
    // Each lambda recovers this object through from(), which relies on pluginData being set just
    // above.
    plugin.init = [] (const Plugin* p) { return from (p).init(); };
    plugin.destroy = [] (const Plugin* p) { from (p).destroy(); };
    // The host's minimum frame count is ignored; only the maximum sizes the prepared buffers.
    plugin.activate = [] (const Plugin* p, double rate, std::uint32_t, std::uint32_t maxFrames) { return from (p).activate (rate, maxFrames); };
    plugin.deactivate = [] (const Plugin* p) { from (p).deactivate(); };
    plugin.startProcessing = [] (const Plugin* p) { return from (p).startProcessing(); };
    plugin.stopProcessing = [] (const Plugin* p) { from (p).stopProcessing(); };
    plugin.reset = [] (const Plugin* p) { from (p).reset(); };
    // A null process block is answered with processError without reaching the instance.
    plugin.process = [] (const Plugin* p, const Process* block) { return block != nullptr ? from (p).process (*block) : processError; };
    plugin.getExtension = [] (const Plugin* p, const char* id) { return from (p).extension (id); };
    plugin.onMainThread = [] (const Plugin* p) { from (p).onMainThread(); };
}

ClapPlugin::~ClapPlugin() = default;

ClapPlugin& ClapPlugin::from (const Plugin* p) noexcept
{
    return *static_cast<ClapPlugin*> (p->pluginData);
}

//==============================================================================
bool ClapPlugin::init()
{
    // A second init returns true without looking anything up again.
    if (isInitialised)
        return true;

    // Each host extension is looked up once; a missing one stays null, and every later use checks
    // for that.
    hostParams = hostExtension<HostParams> (host, paramsId);
    hostState = hostExtension<HostState> (host, stateId);
    hostLatency = hostExtension<HostLatency> (host, latencyId);
    hostGui = hostExtension<HostGui> (host, guiId);

    ClapMessageLoop::HostSupport support;
    support.host = &host;
    support.fds = hostExtension<HostPosixFdSupport> (host, posixFdSupportId);
    support.timers = hostExtension<HostTimerSupport> (host, timerSupportId);

    // Both are emplaced before the processor exists and reset in destroy only after it has gone.
    juceLibrary.emplace();
    messageLoop.emplace();
    (*messageLoop)->addInstance (this, support);

    // The host's timer and descriptor registrations wait for the first main-thread callback: strict hosts
    // look up our timer and fd extensions only after init has returned, and abort on a call before that.
    if (support.canDrive() && host.requestCallback != nullptr)
        host.requestCallback (&host);

    // The wrapper type stays undefined: the module reports its format as "CLAP" from that.
    processor.reset (::createPluginFilter());

    // A failed creation leaves isInitialised false, so activate, createGui and onMainThread's host
    // calls all refuse to run.
    if (processor == nullptr)
        return false;

    parameters = std::make_unique<ClapParameterMap> (*processor);

    // Colliding parameter ids fail init rather than give the host one id for two parameters.
    if (! parameters->hasUniqueIds())
        return false;

    processor->addListener (this);
    // This is the latency the host is assumed to know; activate, process and onMainThread compare
    // against it.
    reportedLatency = processor->getLatencySamples();
    isInitialised = true;
    return true;
}

void ClapPlugin::destroy()
{
    // Deactivating first makes the processor release its resources before it is destroyed.
    deactivate();

    if (processor != nullptr)
        processor->removeListener (this);

    {
        // Where JUCE runs its own message thread (a host without timer or fd support), a timer or async
        // callback of the processor may be running there right now: hold that thread off while it goes.
        const juce::MessageManagerLock messageThreadHeld;
        // The editor goes before the parameter map and the processor it was created from.
        editorWindow.reset();
        parameters.reset();
        processor.reset();
    }

    if (messageLoop.has_value())
    {
        (*messageLoop)->removeInstance (this);
        // The instance leaves the shared loop before juceLibrary is reset below.
        messageLoop.reset();
    }

    juceLibrary.reset();
    // destroy ends by deleting this object, so nothing may use the instance once the call returns.
    delete this;
}

bool ClapPlugin::activate (double sampleRate, std::uint32_t maxFrames)
{
    // A NaN rate fails the greater-than test and infinity fails isfinite, so only a positive
    // finite rate passes; activating twice without deactivate is refused.
    if (! isInitialised || isActive || ! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
        return false;

    // A host that never answers request_callback still gets JUCE's loop driven from here on.
    joinMessageLoop();

    // e.g. a host maximum of 0 becomes 1 and one of 100000 becomes 65536; process then splits
    // larger blocks.
    maxFramesPerBlock = juce::jlimit (1u, maxPreparedFrames, maxFrames);
    const auto blockSize = static_cast<int> (maxFramesPerBlock);

    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);

    // The buffer is sized for the larger side, at least one channel, so input and output can share
    // it in place.
    const auto channels = juce::jmax (processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels(), 1);
    ioBuffer.setSize (channels, blockSize);
    // Reserving here gives the MIDI buffer room for midiBufferBytes, the most process will add to
    // it in one piece.
    midiBuffer.ensureSize (midiBufferBytes);
    midiBuffer.clear();

    restartRequested.store (false);
    isActive = true;

    const auto latencyNow = processor->getLatencySamples();

    // If preparing changed the latency, the host is told at once through its latency extension,
    // since activation is on the main thread.
    if (latencyNow != reportedLatency)
    {
        reportedLatency = latencyNow;

        if (hostLatency != nullptr && hostLatency->changed != nullptr)
            hostLatency->changed (&host);
    }

    return true;
}

void ClapPlugin::deactivate()
{
    if (! isActive)
        return;

    isActive = false;
    processor->releaseResources();
    // Clearing the id means no thread matches it, so requestFlushFromHost calls the host again
    // from any thread.
    audioThread.store (nullptr);
}

bool ClapPlugin::startProcessing()
{
    // Processing can start only while active; stopProcessing has nothing to undo.
    return isActive;
}

void ClapPlugin::stopProcessing()
{
}

void ClapPlugin::reset()
{
    if (isActive)
        processor->reset();
}

//==============================================================================
ProcessStatus ClapPlugin::process (const Process& block) noexcept
{
    if (! isActive)
        return processError;

    juce::ScopedNoDenormals noDenormals;
    // The id lets requestFlushFromHost recognise changes made from inside processBlock on this
    // thread.
    audioThread.store (juce::Thread::getCurrentThreadId(), std::memory_order_relaxed);

    const auto numInputs = processor->getTotalNumInputChannels();
    const auto numOutputs = processor->getTotalNumOutputChannels();
    // Channels are capped by the buffer allocated in activate.
    const auto numChannels = juce::jmin (juce::jmax (numInputs, numOutputs), ioBuffer.getNumChannels());
    const AudioBuffer* input = block.audioInputsCount > 0 ? block.audioInputs : nullptr;
    AudioBuffer* output = block.audioOutputsCount > 0 ? block.audioOutputs : nullptr;

    // A zero-frame block still applies its parameter events; MIDI is ignored because there is no
    // audio to place it in.
    if (block.framesCount == 0)
        applyInputEvents (block.inEvents, 0, std::numeric_limits<std::uint32_t>::max(), false);

    for (std::uint32_t start = 0; start < block.framesCount;)
    {
        // e.g. 150000 frames with 65536 prepared gives pieces of 65536, 65536 and 18928.
        const auto frames = juce::jmin (block.framesCount - start, maxFramesPerBlock);
        const auto end = start + frames;
        const auto isLastPiece = end >= block.framesCount;

        midiBuffer.clear();
        midiBytesInBlock = 0;
        // Each piece takes the events timed within its own range, and the last piece takes
        // everything from its start on, so late-stamped events still apply. Parameter values are
        // applied before the piece is processed.
        applyInputEvents (block.inEvents, start, isLastPiece ? std::numeric_limits<std::uint32_t>::max() : end, true);

        for (int channel = 0; channel < numChannels; ++channel)
        {
            auto* destination = ioBuffer.getWritePointer (channel);
            const float* source = nullptr;

            // A channel is copied only when both the processor and the host have it; any other
            // channel is zeroed, so no samples carry over from the previous piece.
            if (channel < numInputs && input != nullptr && input->data32 != nullptr
                && static_cast<std::uint32_t> (channel) < input->channelCount)
                source = input->data32[channel];

            if (source != nullptr)
                std::memcpy (destination, source + start, frames * sizeof (float));
            else
                std::memset (destination, 0, frames * sizeof (float));
        }

        {
            // This buffer refers to ioBuffer's channel pointers with the piece's length instead of
            // copying samples.
            juce::AudioBuffer<float> audio (ioBuffer.getArrayOfWritePointers(), numChannels, static_cast<int> (frames));
            // The processor's callback lock is held around the suspended check and processBlock; a
            // suspended processor outputs silence for the piece.
            const juce::ScopedLock callbackLock (processor->getCallbackLock());

            if (processor->isSuspended())
                audio.clear();
            else
                processor->processBlock (audio, midiBuffer);
        }

        if (output != nullptr && output->data32 != nullptr)
        {
            for (std::uint32_t channel = 0; channel < output->channelCount; ++channel)
            {
                auto* destination = output->data32[channel];

                // A null host channel pointer is skipped.
                if (destination == nullptr)
                    continue;

                // Host channels beyond the processor's outputs, or beyond the buffer, are zeroed.
                if (static_cast<int> (channel) < juce::jmin (numOutputs, numChannels))
                    std::memcpy (destination + start, ioBuffer.getReadPointer (static_cast<int> (channel)), frames * sizeof (float));
                else
                    std::memset (destination + start, 0, frames * sizeof (float));
            }
        }

        start = end;
    }

    // A zero mask tells the host that no output channel is constant.
    if (output != nullptr)
        output->constantMask = 0;

    // Queued parameter events are sent once per host block, after all its pieces.
    sendOutputEvents (block.outEvents);

    // A latency change seen here goes through noteLatencyChange, which asks for a main-thread
    // callback instead of reporting from the audio thread.
    if (processor->getLatencySamples() != reportedLatency)
        noteLatencyChange();

    return processContinue;
}

void ClapPlugin::applyInputEvents (const InputEvents* events, std::uint32_t fromFrame, std::uint32_t toFrame, bool takeMidi) noexcept
{
    // A missing event list or missing function pointers leave nothing to apply.
    if (events == nullptr || events->size == nullptr || events->get == nullptr)
        return;

    const auto count = events->size (events);

    for (std::uint32_t i = 0; i < count; ++i)
    {
        const auto* header = events->get (events, i);

        // Only core-space events with fromFrame <= time < toFrame are taken.
        if (header == nullptr || header->spaceId != coreEventSpace || header->time < fromFrame || header->time >= toFrame)
            continue;

        // The size check keeps the cast from reading past an event smaller than the struct.
        if (header->type == eventParamValue && header->size >= sizeof (ParamValueEvent))
        {
            applyParameterValue (*reinterpret_cast<const ParamValueEvent*> (header));
        }
        else if (takeMidi && header->type == eventMidi && header->size >= sizeof (MidiEvent))
        {
            const auto& midi = *reinterpret_cast<const MidiEvent*> (header);
            // A first byte below 0x80 is a data byte (running status), and 0xf0 and 0xf7 begin or
            // end sysex.
            const auto status = midi.data[0];

            // Complete channel and system messages only: no running status, no sysex pieces.
            if (midi.portIndex != 0 || status < 0x80 || status == 0xf0 || status == 0xf7)
                continue;

            const auto length = juce::MidiMessage::getMessageLengthFromFirstByte (status);

            // e.g. with 16380 bytes already counted, a three-byte message costs 9 and would pass
            // 16384, so it is dropped.
            if (length < 1 || length > 3 || midiBytesInBlock + length + midiEventOverhead > midiBufferBytes)
                continue;

            midiBuffer.addEvent (midi.data, length, static_cast<int> (header->time - fromFrame));
            midiBytesInBlock += length + midiEventOverhead;
        }
    }
}

void ClapPlugin::applyParameterValue (const ParamValueEvent& event) noexcept
{
    const auto* entry = parameters->entryForId (event.paramId);

    if (entry == nullptr)
        return;

    const auto normalised = parameters->toNormalised (*entry, event.value);

    // An unchanged value is skipped, so no change callback runs for it.
    if (entry->parameter->getValue() == normalised)
        return;

    // The guard marks this thread, so audioProcessorParameterChanged does not queue the host's own
    // change back to it.
    const ScopedHostChange fromHost;
    entry->parameter->setValueNotifyingHost (normalised);
}

void ClapPlugin::sendOutputEvents (const OutputEvents* events) noexcept
{
    // The flag is cleared before draining, so a change queued after this point can ask the host
    // for another flush.
    flushRequested.store (false);

    if (events == nullptr || events->tryPush == nullptr)
        return;

    ParameterEvent event;

    while (outgoingEvents.pop (event))
    {
        // Events for an index with no entry are dropped.
        const auto* entry = parameters->entryForParameterIndex (event.parameterIndex);

        if (entry == nullptr)
            continue;

        if (event.kind == ParameterEvent::Kind::value)
        {
            ParamValueEvent value {};
            value.header = { sizeof (ParamValueEvent), 0, coreEventSpace, eventParamValue, 0 };
            value.paramId = entry->id;
            value.cookie = nullptr;
            // Each value event is sent at time 0 and applies to every note, port, channel and key
            // (-1).
            value.noteId = -1;
            value.portIndex = -1;
            value.channel = -1;
            value.key = -1;
            value.value = parameters->toHostValue (*entry, event.normalisedValue);
            events->tryPush (events, &value.header);
        }
        else
        {
            ParamGestureEvent gesture {};
            const auto type = event.kind == ParameterEvent::Kind::gestureBegin ? eventParamGestureBegin : eventParamGestureEnd;
            gesture.header = { sizeof (ParamGestureEvent), 0, coreEventSpace, type, 0 };
            gesture.paramId = entry->id;
            events->tryPush (events, &gesture.header);
        }
    }
}

void ClapPlugin::flushParameters (const InputEvents* in, const OutputEvents* out) noexcept
{
    // Before init there is no parameter map, so a flush does nothing.
    if (! isInitialised)
        return;

    // A flush covers no audio, so every parameter event is applied whatever its time, and MIDI is
    // ignored.
    applyInputEvents (in, 0, std::numeric_limits<std::uint32_t>::max(), false);
    sendOutputEvents (out);
}

//==============================================================================
void ClapPlugin::requestFlushFromHost()
{
    // From the audio thread the running process or flush call sends the events itself.
    if (juce::Thread::getCurrentThreadId() == audioThread.load (std::memory_order_relaxed))
        return;

    // The exchange lets only the first change since the last drain ask the host; later ones wait
    // for sendOutputEvents to clear the flag.
    if (hostParams != nullptr && hostParams->requestFlush != nullptr && ! flushRequested.exchange (true))
        hostParams->requestFlush (&host);
}

// Only the first change since onMainThread cleared the flag asks for a callback, so repeated
// changes from the audio thread make one request.
void ClapPlugin::noteLatencyChange() noexcept
{
    // Runs on any thread, the audio thread included: the host's restart is asked for on the main thread.
    if (! latencyChanged.exchange (true) && host.requestCallback != nullptr)
        host.requestCallback (&host);
}

void ClapPlugin::audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue)
{
    // Changes made while applying a host event or a loaded state are not sent back to the host.
    if (isApplyingHostChange)
        return;

    outgoingEvents.push ({ ParameterEvent::Kind::value, parameterIndex, newValue });
    requestFlushFromHost();
}

void ClapPlugin::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex)
{
    outgoingEvents.push ({ ParameterEvent::Kind::gestureBegin, parameterIndex, 0.0f });
    requestFlushFromHost();
}

void ClapPlugin::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex)
{
    outgoingEvents.push ({ ParameterEvent::Kind::gestureEnd, parameterIndex, 0.0f });
    requestFlushFromHost();
}

void ClapPlugin::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    if (details.latencyChanged)
        noteLatencyChange();

    bool needsCallback = false;

    // A flag that was not yet set forces a callback; a flag already pending shares the callback
    // asked for earlier.
    if (details.parameterInfoChanged)
        needsCallback = ! parameterInfoChanged.exchange (true) || needsCallback;

    if (details.nonParameterStateChanged)
        needsCallback = ! stateChanged.exchange (true) || needsCallback;

    if (needsCallback && host.requestCallback != nullptr)
        host.requestCallback (&host);
}

void ClapPlugin::joinMessageLoop()
{
    if (messageLoop.has_value())
        (*messageLoop)->instanceReady (this);
}

void ClapPlugin::onMainThread()
{
    // The loop may register with the host only from here or activate, after init has returned,
    // answering the callback requested in init.
    joinMessageLoop();

    if (messageLoop.has_value())
        (*messageLoop)->onMainThread();

    if (! isInitialised)
        return;

    // A restart is asked for only while active and only when latency still differs from what was
    // reported. It is asked for once per activation, because restartRequested is cleared only in
    // activate.
    if (latencyChanged.exchange (false) && isActive && processor->getLatencySamples() != reportedLatency
        && ! restartRequested.exchange (true) && host.requestRestart != nullptr)
        host.requestRestart (&host);

    if (parameterInfoChanged.exchange (false) && hostParams != nullptr && hostParams->rescan != nullptr)
        hostParams->rescan (&host, paramRescanText | paramRescanInfo);

    if (stateChanged.exchange (false) && hostState != nullptr && hostState->markDirty != nullptr)
        hostState->markDirty (&host);
}

//==============================================================================
std::uint32_t ClapPlugin::audioPortCount (bool isInput) const
{
    // One port per direction is exposed, standing for the processor's first bus, when that side
    // has any bus.
    return processor != nullptr && processor->getBusCount (isInput) > 0 ? 1u : 0u;
}

bool ClapPlugin::audioPortInfo (std::uint32_t index, bool isInput, AudioPortInfo& info) const
{
    if (processor == nullptr || index != 0)
        return false;

    const auto* bus = processor->getBus (isInput, 0);

    if (bus == nullptr)
        return false;

    const auto channels = bus->getNumberOfChannels();
    const auto inputChannels = processor->getTotalNumInputChannels();
    const auto outputChannels = processor->getTotalNumOutputChannels();

    std::memset (&info, 0, sizeof (info));
    info.id = 0;
    bus->getName().copyToUTF8 (info.name, nameCapacity);
    info.flags = audioPortIsMain;
    info.channelCount = static_cast<std::uint32_t> (channels);
    info.portType = portTypeFor (channels);
    // Ports pair in place (port 0 with port 0) only when input and output channel totals match;
    // otherwise invalidId means no pair.
    info.inPlacePair = inputChannels == outputChannels ? 0 : invalidId;
    return true;
}

bool ClapPlugin::layoutConfigInfo (std::uint32_t index, AudioPortsConfig& config) const
{
    if (index >= numLayoutConfigs)
        return false;

    const auto& layout = layoutConfigs[index];
    std::memset (&config, 0, sizeof (config));
    config.id = index;
    copyName (layout.name, config.name);
    config.inputPortCount = 1;
    config.outputPortCount = 1;
    config.hasMainInput = true;
    config.mainInputChannelCount = static_cast<std::uint32_t> (layout.inputChannels);
    config.mainInputPortType = portTypeFor (layout.inputChannels);
    config.hasMainOutput = true;
    config.mainOutputChannelCount = static_cast<std::uint32_t> (layout.outputChannels);
    config.mainOutputPortType = portTypeFor (layout.outputChannels);
    return true;
}

bool ClapPlugin::selectLayoutConfig (Id id)
{
    // The layout can change only while inactive, and the id indexes the layout table, so ids past
    // its end are refused.
    if (processor == nullptr || isActive || id >= numLayoutConfigs)
        return false;

    const auto& layout = layoutConfigs[id];
    juce::AudioProcessor::BusesLayout buses;
    // canonicalChannelSet turns 1 into mono and 2 into stereo.
    buses.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (layout.inputChannels));
    buses.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (layout.outputChannels));
    return processor->setBusesLayout (buses);
}

bool ClapPlugin::parameterValue (Id id, double& value) const
{
    const auto* entry = parameters != nullptr ? parameters->entryForId (id) : nullptr;

    if (entry == nullptr)
        return false;

    // The live normalised value is converted into the host's domain, a step index for stepped
    // parameters.
    value = parameters->toHostValue (*entry, entry->parameter->getValue());
    return true;
}

bool ClapPlugin::saveState (const OutputStream& stream)
{
    if (processor == nullptr)
        return false;

    juce::MemoryBlock state;
    processor->getStateInformation (state);
    return writeWholeStream (stream, state.getData(), state.getSize());
}

bool ClapPlugin::loadState (const InputStream& stream)
{
    if (processor == nullptr)
        return false;

    juce::MemoryBlock chunk;

    if (! readWholeStream (stream, chunk))
        return false;

    // The processor receives only the length processorStateSize returns; a result of zero fails
    // the load before the processor is touched.
    const auto size = processorStateSize (chunk.getData(), chunk.getSize());

    if (size == 0)
        return false;

    {
        // The host is restoring these values itself; it re-reads them below instead of hearing echoes.
        const ScopedHostChange fromHost;
        processor->setStateInformation (chunk.getData(), static_cast<int> (size));
    }

    // The host is asked to re-read values, since the guard above kept the restored changes from
    // going out as events.
    if (hostParams != nullptr && hostParams->rescan != nullptr)
        hostParams->rescan (&host, paramRescanValues);

    return true;
}

std::uint32_t ClapPlugin::latency() const noexcept
{
    // A negative latency is reported as 0.
    return static_cast<std::uint32_t> (juce::jmax (0, reportedLatency));
}

bool ClapPlugin::setRenderMode (RenderMode mode)
{
    // Only the two known modes are accepted; offline sets the processor non-realtime.
    if (processor == nullptr || (mode != renderRealtime && mode != renderOffline))
        return false;

    processor->setNonRealtime (mode == renderOffline);
    return true;
}

bool ClapPlugin::notePortInfo (std::uint32_t index, bool isInput, NotePortInfo& info) const
{
    // A single MIDI input note port exists only when the processor accepts MIDI.
    if (processor == nullptr || ! isInput || index != 0 || ! processor->acceptsMidi())
        return false;

    std::memset (&info, 0, sizeof (info));
    info.id = 0;
    info.supportedDialects = noteDialectMidi;
    info.preferredDialect = noteDialectMidi;
    copyName ("MIDI In", info.name);
    return true;
}

//==============================================================================
namespace
{
bool isEmbeddedX11 (const char* api, bool isFloating)
{
    // Only an embedded X11 window is supported.
    return api != nullptr && std::strcmp (api, windowApiX11) == 0 && ! isFloating;
}
} // namespace

bool ClapPlugin::createGui (const char* api, bool isFloating)
{
    // One editor per instance: a second createGui fails while the first still exists.
    if (! isInitialised || editorWindow != nullptr || ! isEmbeddedX11 (api, isFloating))
        return false;

    // Joining the loop here gets JUCE's messages driven before the editor is made.
    joinMessageLoop();

    // Where JUCE runs its own message thread (a host without timer or fd support), hold it off.
    const juce::MessageManagerLock messageThreadHeld;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());

    if (editor == nullptr)
        return false;

    // The callback lets the editor ask the host for a new size, and it returns false when the host
    // lacks the gui extension or its requestResize.
    editorWindow = std::make_unique<ClapEditorWindow> (std::move (editor), [this] (std::uint32_t width, std::uint32_t height)
    {
        return hostGui != nullptr && hostGui->requestResize != nullptr && hostGui->requestResize (&host, width, height);
    });
    return true;
}

void ClapPlugin::destroyGui()
{
    const juce::MessageManagerLock messageThreadHeld;
    editorWindow.reset();
}

bool ClapPlugin::getGuiSize (std::uint32_t& width, std::uint32_t& height) const
{
    if (editorWindow == nullptr)
        return false;

    const juce::MessageManagerLock messageThreadHeld;
    const auto size = editorWindow->physicalSize();
    width = size.x;
    height = size.y;
    return true;
}

bool ClapPlugin::canResizeGui() const
{
    const juce::MessageManagerLock messageThreadHeld;
    return editorWindow != nullptr && editorWindow->isResizable();
}

bool ClapPlugin::guiResizeHints (GuiResizeHints& hints) const
{
    if (editorWindow == nullptr)
        return false;

    const juce::MessageManagerLock messageThreadHeld;
    const bool resizable = editorWindow->isResizable();
    const auto ratio = editorWindow->aspectRatio();
    hints.canResizeHorizontally = resizable;
    hints.canResizeVertically = resizable;
    // The ratio is kept only for a resizable editor with both parts positive; otherwise both parts
    // are reported as 0.
    hints.preserveAspectRatio = resizable && ratio.x > 0 && ratio.y > 0;
    hints.aspectRatioWidth = hints.preserveAspectRatio ? ratio.x : 0;
    hints.aspectRatioHeight = hints.preserveAspectRatio ? ratio.y : 0;
    return true;
}

bool ClapPlugin::adjustGuiSize (std::uint32_t& width, std::uint32_t& height) const
{
    if (editorWindow == nullptr)
        return false;

    const juce::MessageManagerLock messageThreadHeld;

    if (! editorWindow->isResizable())
        return false;

    const auto adjusted = editorWindow->adjustedPhysicalSize (width, height);
    width = adjusted.x;
    height = adjusted.y;
    return true;
}

bool ClapPlugin::setGuiSize (std::uint32_t width, std::uint32_t height)
{
    if (editorWindow == nullptr)
        return false;

    const juce::MessageManagerLock messageThreadHeld;
    return editorWindow->setPhysicalSize (width, height);
}

bool ClapPlugin::setGuiParent (const Window& window)
{
    // Only an X11 parent with a non-zero window id is accepted.
    if (editorWindow == nullptr || window.api == nullptr || std::strcmp (window.api, windowApiX11) != 0 || window.x11 == 0)
        return false;

    const juce::MessageManagerLock messageThreadHeld;
    return editorWindow->attachToHostWindow (window.x11);
}

bool ClapPlugin::showGui (bool shouldShow)
{
    if (editorWindow == nullptr)
        return false;

    const juce::MessageManagerLock messageThreadHeld;
    editorWindow->setVisible (shouldShow);
    return true;
}

// The entries are positional, so each lambda must stay in the slot of the PluginGui member it
// implements.
const PluginGui ClapPlugin::guiExtension {
    [] (const Plugin*, const char* api, bool isFloating) { return isEmbeddedX11 (api, isFloating); },
    [] (const Plugin*, const char** api, bool* isFloating) {
        // Null out-pointers fail; otherwise the preferred window is embedded X11.
        if (api == nullptr || isFloating == nullptr)
            return false;

        *api = windowApiX11;
        *isFloating = false;
        return true;
    },
    [] (const Plugin* p, const char* api, bool isFloating) { return from (p).createGui (api, isFloating); },
    [] (const Plugin* p) { from (p).destroyGui(); },
    [] (const Plugin*, double) { return false; }, // sizes follow the display's own scale
    [] (const Plugin* p, std::uint32_t* width, std::uint32_t* height) {
        return width != nullptr && height != nullptr && from (p).getGuiSize (*width, *height);
    },
    [] (const Plugin* p) { return from (p).canResizeGui(); },
    [] (const Plugin* p, GuiResizeHints* hints) { return hints != nullptr && from (p).guiResizeHints (*hints); },
    [] (const Plugin* p, std::uint32_t* width, std::uint32_t* height) {
        return width != nullptr && height != nullptr && from (p).adjustGuiSize (*width, *height);
    },
    [] (const Plugin* p, std::uint32_t width, std::uint32_t height) { return from (p).setGuiSize (width, height); },
    [] (const Plugin* p, const Window* window) { return window != nullptr && from (p).setGuiParent (*window); },
    [] (const Plugin*, const Window*) { return false; }, // no floating window
    [] (const Plugin*, const char*) {},
    [] (const Plugin* p) { return from (p).showGui (true); },
    [] (const Plugin* p) { return from (p).showGui (false); },
};

//==============================================================================
const PluginAudioPorts ClapPlugin::audioPortsExtension {
    [] (const Plugin* p, bool isInput) { return from (p).audioPortCount (isInput); },
    [] (const Plugin* p, std::uint32_t index, bool isInput, AudioPortInfo* info) {
        return info != nullptr && from (p).audioPortInfo (index, isInput, *info);
    },
};

const PluginAudioPortsConfig ClapPlugin::audioPortsConfigExtension {
    [] (const Plugin*) { return static_cast<std::uint32_t> (numLayoutConfigs); },
    [] (const Plugin* p, std::uint32_t index, AudioPortsConfig* config) {
        return config != nullptr && from (p).layoutConfigInfo (index, *config);
    },
    [] (const Plugin* p, Id id) { return from (p).selectLayoutConfig (id); },
};

const PluginParams ClapPlugin::paramsExtension {
    [] (const Plugin* p) {
        const auto& self = from (p);
        // Before init, or after a failed one, there is no map, so the count is 0.
        return self.parameters != nullptr ? static_cast<std::uint32_t> (self.parameters->size()) : 0u;
    },
    [] (const Plugin* p, std::uint32_t index, ParamInfo* info) {
        const auto& self = from (p);
        const auto* entry = self.parameters != nullptr ? self.parameters->entryAtIndex (static_cast<int> (index)) : nullptr;

        // Indices beyond int's range are refused here, since the cast to int above would wrap
        // them.
        if (entry == nullptr || info == nullptr || index > static_cast<std::uint32_t> (std::numeric_limits<int>::max()))
            return false;

        self.parameters->fillInfo (*entry, *info);
        return true;
    },
    [] (const Plugin* p, Id id, double* value) { return value != nullptr && from (p).parameterValue (id, *value); },
    [] (const Plugin* p, Id id, double value, char* text, std::uint32_t capacity) {
        const auto& self = from (p);
        const auto* entry = self.parameters != nullptr ? self.parameters->entryForId (id) : nullptr;
        return entry != nullptr && self.parameters->valueToText (*entry, value, text, capacity);
    },
    [] (const Plugin* p, Id id, const char* text, double* value) {
        const auto& self = from (p);
        const auto* entry = self.parameters != nullptr ? self.parameters->entryForId (id) : nullptr;
        return entry != nullptr && value != nullptr && self.parameters->textToValue (*entry, text, *value);
    },
    [] (const Plugin* p, const InputEvents* in, const OutputEvents* out) { from (p).flushParameters (in, out); },
};

const PluginState ClapPlugin::stateExtension {
    [] (const Plugin* p, const OutputStream* stream) { return stream != nullptr && from (p).saveState (*stream); },
    [] (const Plugin* p, const InputStream* stream) { return stream != nullptr && from (p).loadState (*stream); },
};

const PluginLatency ClapPlugin::latencyExtension {
    [] (const Plugin* p) { return from (p).latency(); },
};

const PluginRender ClapPlugin::renderExtension {
    [] (const Plugin*) { return false; },
    [] (const Plugin* p, RenderMode mode) { return from (p).setRenderMode (mode); },
};

const PluginNotePorts ClapPlugin::notePortsExtension {
    [] (const Plugin* p, bool isInput) {
        const auto& self = from (p);
        // One MIDI input note port is counted only when the processor accepts MIDI; outputs count
        // 0.
        return isInput && self.processor != nullptr && self.processor->acceptsMidi() ? 1u : 0u;
    },
    [] (const Plugin* p, std::uint32_t index, bool isInput, NotePortInfo* info) {
        return info != nullptr && from (p).notePortInfo (index, isInput, *info);
    },
};

const PluginTimerSupport ClapPlugin::timerSupportExtension {
    [] (const Plugin* p, Id timerId) {
        // A host timer callback is passed to the shared message loop, if this instance still holds
        // one.
        if (auto& self = from (p); self.messageLoop.has_value())
            (*self.messageLoop)->onTimer (timerId);
    },
};

const PluginPosixFdSupport ClapPlugin::posixFdSupportExtension {
    [] (const Plugin* p, int fd, std::uint32_t) {
        if (auto& self = from (p); self.messageLoop.has_value())
            (*self.messageLoop)->onFd (fd);
    },
};

// Each known id returns the address of a static table shared by all instances; a null or unknown
// id returns nullptr.
const void* ClapPlugin::extension (const char* id) const
{
    if (id == nullptr)
        return nullptr;

    const auto is = [id] (const char* known) { return std::strcmp (id, known) == 0; };

    if (is (audioPortsId))        return &audioPortsExtension;
    if (is (audioPortsConfigId))  return &audioPortsConfigExtension;
    if (is (paramsId))            return &paramsExtension;
    if (is (stateId))             return &stateExtension;
    if (is (latencyId))           return &latencyExtension;
    if (is (renderId))            return &renderExtension;
    if (is (notePortsId))         return &notePortsExtension;
    if (is (timerSupportId))      return &timerSupportExtension;
    if (is (posixFdSupportId))    return &posixFdSupportExtension;
    if (is (guiId))               return &guiExtension;
    return nullptr;
}
} // namespace brisal::clap
