// Our declarations of the parts of the CLAP 1.x C ABI that the CLAP module uses, written from the
// published ABI description. Layouts must match the C ABI exactly; the checks at the end guard that.
#pragma once

#include <cstddef>
#include <cstdint>

namespace brisal::clap
{
using Id = std::uint32_t;
// All 32 bits set. It marks an id that names nothing: ClapMessageLoop starts a timer id at this
// value and returns it to this value after unregistering.
inline constexpr Id invalidId = 0xffffffffu;

// Fixed capacities of the character arrays inside ABI structs (terminating zero included).
inline constexpr std::uint32_t nameCapacity = 256;
// Capacity of ParamInfo::module. Like nameCapacity it counts the terminating zero, so these arrays
// hold at most 1023 or 255 characters of text.
inline constexpr std::uint32_t pathCapacity = 1024;

// Three 32-bit fields with no padding between them, so the struct is 12 bytes and 4-byte aligned.
struct Version
{
    std::uint32_t major;
    std::uint32_t minor;
    std::uint32_t revision;
};

// The ABI revision this layer is written against; hosts accept any 1.x.
inline constexpr Version abiVersion { 1, 2, 2 };

// Declared ahead so that PluginFactory and the other structs can name pointers to these two before
// they are defined.
struct Host;
struct Plugin;

//==============================================================================
// Module entry and factory

struct PluginDescriptor
{
    Version clapVersion;
    const char* id;
    const char* name;
    const char* vendor;
    const char* url;
    const char* manualUrl;
    const char* supportUrl;
    const char* version;
    const char* description;
    const char* const* features; // null-terminated list
};

// The layout of the exported clap_entry object. ClapEntry.cpp fills it with abiVersion and with
// its init, deinit and factory-lookup functions.
struct PluginEntry
{
    Version clapVersion;
    bool (*init) (const char* pluginPath);
    void (*deinit)();
    const void* (*getFactory) (const char* factoryId);
};

// entryFactory compares the requested id with this string using strcmp and returns null for any
// other id.
inline constexpr const char* pluginFactoryId = "clap.plugin-factory";

// Each callback receives the factory itself, so no separate context is needed. ClapEntry's factory
// reports one plug-in at index 0 and creates it only for a matching id and a host whose major
// version is 1 or higher.
struct PluginFactory
{
    std::uint32_t (*getPluginCount) (const PluginFactory*);
    const PluginDescriptor* (*getPluginDescriptor) (const PluginFactory*, std::uint32_t index);
    const Plugin* (*createPlugin) (const PluginFactory*, const Host*, const char* pluginId);
};

//==============================================================================
// Host and plug-in objects

struct Host
{
    Version clapVersion;
    void* hostData;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    // Takes one of the extension id strings below. The plug-in casts the result to the matching
    // host-side struct, such as HostParams or HostTimerSupport.
    const void* (*getExtension) (const Host*, const char* extensionId);
    void (*requestRestart) (const Host*);
    void (*requestProcess) (const Host*);
    // Asks the host for a later Plugin::onMainThread call. ClapMessageLoop uses it when JUCE's
    // descriptors change off the main thread.
    void (*requestCallback) (const Host*);
};

// Starts every event. A reader checks spaceId and type to learn which struct follows, and size to
// learn how many bytes the event spans.
struct EventHeader
{
    std::uint32_t size;   // bytes of the whole event, header included
    std::uint32_t time;   // frame offset inside the block
    std::uint16_t spaceId;
    std::uint16_t type;
    std::uint32_t flags;
};

// Only events in this space carry the EventType values below.
inline constexpr std::uint16_t coreEventSpace = 0;

enum EventType : std::uint16_t
{
    eventParamValue = 5,
    eventParamGestureBegin = 7,
    eventParamGestureEnd = 8,
    eventMidi = 10,
};

struct ParamValueEvent
{
    EventHeader header;
    Id paramId;
    void* cookie;
    std::int32_t noteId;   // -1: any
    std::int16_t portIndex; // -1: any
    std::int16_t channel;   // -1: any
    std::int16_t key;       // -1: any
    double value;
};

struct ParamGestureEvent
{
    EventHeader header;
    Id paramId;
};

struct MidiEvent
{
    EventHeader header;
    std::uint16_t portIndex;
    std::uint8_t data[3];
};

// The host owns context. Events are read by index from 0 to size() - 1, and each returned header
// starts one of the event structs above.
struct InputEvents
{
    void* context;
    std::uint32_t (*size) (const InputEvents*);
    const EventHeader* (*get) (const InputEvents*, std::uint32_t index);
};

// tryPush returns false when the host does not take the event.
struct OutputEvents
{
    void* context;
    bool (*tryPush) (const OutputEvents*, const EventHeader*);
};

// For one port, data32 or data64 points to channelCount channel pointers.
struct AudioBuffer
{
    float** data32;
    double** data64;
    std::uint32_t channelCount;
    std::uint32_t latency;
    std::uint64_t constantMask;
};

// Each channel holds framesCount frames. audioInputs and audioOutputs point to arrays of
// audioInputsCount and audioOutputsCount buffers.
struct Process
{
    std::int64_t steadyTime;
    std::uint32_t framesCount;
    const void* transport; // unused: the processor does not follow the host's transport
    const AudioBuffer* audioInputs;
    AudioBuffer* audioOutputs;
    std::uint32_t audioInputsCount;
    std::uint32_t audioOutputsCount;
    const InputEvents* inEvents;
    const OutputEvents* outEvents;
};

using ProcessStatus = std::int32_t;
// processError is zero, so a status left zero-initialised reads as an error.
inline constexpr ProcessStatus processError = 0;
inline constexpr ProcessStatus processContinue = 1;

// The function table the factory returns. Each callback receives this Plugin*, and through it
// pluginData, the plug-in's own pointer.
struct Plugin
{
    const PluginDescriptor* descriptor;
    void* pluginData;
    bool (*init) (const Plugin*);
    void (*destroy) (const Plugin*);
    bool (*activate) (const Plugin*, double sampleRate, std::uint32_t minFrames, std::uint32_t maxFrames);
    void (*deactivate) (const Plugin*);
    bool (*startProcessing) (const Plugin*);
    void (*stopProcessing) (const Plugin*);
    void (*reset) (const Plugin*);
    ProcessStatus (*process) (const Plugin*, const Process*);
    const void* (*getExtension) (const Plugin*, const char* extensionId);
    void (*onMainThread) (const Plugin*);
};

//==============================================================================
// Extensions. Each id names both the plug-in side and the host side of an extension.

inline constexpr const char* audioPortsId = "clap.audio-ports";
// Plugin::getExtension and Host::getExtension match the requested id against these strings.
inline constexpr const char* audioPortsConfigId = "clap.audio-ports-config";
inline constexpr const char* paramsId = "clap.params";
inline constexpr const char* stateId = "clap.state";
inline constexpr const char* latencyId = "clap.latency";
inline constexpr const char* renderId = "clap.render";
inline constexpr const char* notePortsId = "clap.note-ports";
inline constexpr const char* timerSupportId = "clap.timer-support";
inline constexpr const char* posixFdSupportId = "clap.posix-fd-support";

// Values for AudioPortInfo::portType and for AudioPortsConfig's main port types.
inline constexpr const char* portTypeMono = "mono";
inline constexpr const char* portTypeStereo = "stereo";

enum AudioPortFlags : std::uint32_t
{
    audioPortIsMain = 1u << 0,
};

// Filled by PluginAudioPorts::get for the port at a given index, on the input or the output side.
struct AudioPortInfo
{
    Id id;
    char name[nameCapacity];
    std::uint32_t flags;
    std::uint32_t channelCount;
    const char* portType;
    Id inPlacePair;
};

struct PluginAudioPorts
{
    std::uint32_t (*count) (const Plugin*, bool isInput);
    bool (*get) (const Plugin*, std::uint32_t index, bool isInput, AudioPortInfo*);
};

// Describes one port layout. The host picks a layout by its id through
// PluginAudioPortsConfig::select.
struct AudioPortsConfig
{
    Id id;
    char name[nameCapacity];
    std::uint32_t inputPortCount;
    std::uint32_t outputPortCount;
    bool hasMainInput;
    std::uint32_t mainInputChannelCount;
    const char* mainInputPortType;
    bool hasMainOutput;
    std::uint32_t mainOutputChannelCount;
    const char* mainOutputPortType;
};

struct PluginAudioPortsConfig
{
    std::uint32_t (*count) (const Plugin*);
    bool (*get) (const Plugin*, std::uint32_t index, AudioPortsConfig*);
    bool (*select) (const Plugin*, Id configId);
};

// Only the bits this module uses are named; each value is fixed by the C ABI.
enum ParamFlags : std::uint32_t
{
    paramIsStepped = 1u << 0,
    paramIsBypass = 1u << 4,
    paramIsAutomatable = 1u << 5,
};

// Filled by PluginParams::getInfo for one index. minValue to maxValue bound every value sent for
// this id.
struct ParamInfo
{
    Id id;
    std::uint32_t flags;
    void* cookie;
    char name[nameCapacity];
    char module[pathCapacity];
    double minValue;
    double maxValue;
    double defaultValue;
};

struct PluginParams
{
    std::uint32_t (*count) (const Plugin*);
    bool (*getInfo) (const Plugin*, std::uint32_t index, ParamInfo*);
    bool (*getValue) (const Plugin*, Id, double* value);
    // Writes at most capacity bytes into text, terminating zero included.
    bool (*valueToText) (const Plugin*, Id, double value, char* text, std::uint32_t capacity);
    bool (*textToValue) (const Plugin*, Id, const char* text, double* value);
    void (*flush) (const Plugin*, const InputEvents*, const OutputEvents*);
};

enum ParamRescanFlags : std::uint32_t
{
    paramRescanValues = 1u << 0,
    paramRescanText = 1u << 1,
    paramRescanInfo = 1u << 2,
};

struct HostParams
{
    void (*rescan) (const Host*, std::uint32_t flags);
    void (*clear) (const Host*, Id, std::uint32_t flags);
    void (*requestFlush) (const Host*);
};

// read may deliver fewer bytes than asked, so a loader keeps calling it until it returns 0.
struct InputStream
{
    void* context;
    std::int64_t (*read) (const InputStream*, void* buffer, std::uint64_t size); // 0: end, < 0: error
};

struct OutputStream
{
    void* context;
    std::int64_t (*write) (const OutputStream*, const void* buffer, std::uint64_t size); // < 0: error
};

struct PluginState
{
    bool (*save) (const Plugin*, const OutputStream*);
    bool (*load) (const Plugin*, const InputStream*);
};

struct HostState
{
    void (*markDirty) (const Host*);
};

struct PluginLatency
{
    std::uint32_t (*get) (const Plugin*);
};

struct HostLatency
{
    void (*changed) (const Host*);
};

using RenderMode = std::int32_t;
inline constexpr RenderMode renderRealtime = 0;
inline constexpr RenderMode renderOffline = 1;

struct PluginRender
{
    bool (*hasHardRealtimeRequirement) (const Plugin*);
    bool (*set) (const Plugin*, RenderMode);
};

// supportedDialects is a mask of these bits, and preferredDialect is a single one of them.
enum NoteDialect : std::uint32_t
{
    noteDialectMidi = 1u << 1,
};

struct NotePortInfo
{
    Id id;
    std::uint32_t supportedDialects;
    std::uint32_t preferredDialect;
    char name[nameCapacity];
};

struct PluginNotePorts
{
    std::uint32_t (*count) (const Plugin*, bool isInput);
    bool (*get) (const Plugin*, std::uint32_t index, bool isInput, NotePortInfo*);
};

// Receives the id that registerTimer wrote. ClapMessageLoop acts only when that id equals its own
// timerId.
struct PluginTimerSupport
{
    void (*onTimer) (const Plugin*, Id timerId);
};

struct HostTimerSupport
{
    // Writes the new id through timerId and returns false when it made no timer.
    bool (*registerTimer) (const Host*, std::uint32_t periodMs, Id* timerId);
    bool (*unregisterTimer) (const Host*, Id timerId);
};

// A mask of these goes to registerFd. ClapMessageLoop asks for fdRead | fdError.
enum PosixFdFlags : std::uint32_t
{
    fdRead = 1u << 0,
    fdWrite = 1u << 1,
    fdError = 1u << 2,
};

struct PluginPosixFdSupport
{
    void (*onFd) (const Plugin*, int fd, std::uint32_t flags);
};

struct HostPosixFdSupport
{
    bool (*registerFd) (const Host*, int fd, std::uint32_t flags);
    bool (*modifyFd) (const Host*, int fd, std::uint32_t flags);
    bool (*unregisterFd) (const Host*, int fd);
};

inline constexpr const char* guiId = "clap.gui";
inline constexpr const char* windowApiX11 = "x11";

/** A host window handed to the plug-in; for X11 the window id. */
struct Window
{
    // api says which union member holds the window. For windowApiX11 it is x11, the value
    // ClapEditorWindow::attachToHostWindow takes.
    const char* api;
    union
    {
        void* cocoa;
        // unsigned long is 8 bytes on the 64-bit target, the same as the pointer members, so the
        // union is 8 bytes and x11 sits at offset 8.
        unsigned long x11;
        void* win32;
        void* ptr;
    };
};

// aspectRatioWidth and aspectRatioHeight can come from ClapEditorWindow::aspectRatio, which gives
// {0, 0} when the editor has no fixed aspect.
struct GuiResizeHints
{
    bool canResizeHorizontally;
    bool canResizeVertically;
    bool preserveAspectRatio;
    std::uint32_t aspectRatioWidth;
    std::uint32_t aspectRatioHeight;
};

// Sizes are in physical pixels for X11.
struct PluginGui
{
    bool (*isApiSupported) (const Plugin*, const char* api, bool isFloating);
    bool (*getPreferredApi) (const Plugin*, const char** api, bool* isFloating);
    bool (*create) (const Plugin*, const char* api, bool isFloating);
    void (*destroy) (const Plugin*);
    bool (*setScale) (const Plugin*, double scale);
    bool (*getSize) (const Plugin*, std::uint32_t* width, std::uint32_t* height);
    bool (*canResize) (const Plugin*);
    bool (*getResizeHints) (const Plugin*, GuiResizeHints*);
    // Rewrites width and height in place with the nearest acceptable size;
    // ClapEditorWindow::adjustedPhysicalSize computes it.
    bool (*adjustSize) (const Plugin*, std::uint32_t* width, std::uint32_t* height);
    bool (*setSize) (const Plugin*, std::uint32_t width, std::uint32_t height);
    bool (*setParent) (const Plugin*, const Window*);
    bool (*setTransient) (const Plugin*, const Window*);
    void (*suggestTitle) (const Plugin*, const char* title);
    bool (*show) (const Plugin*);
    bool (*hide) (const Plugin*);
};

// requestResize returns whether the host accepted; ClapEditorWindow::ResizeRequest follows the
// same contract.
struct HostGui
{
    void (*resizeHintsChanged) (const Host*);
    bool (*requestResize) (const Host*, std::uint32_t width, std::uint32_t height);
    bool (*requestShow) (const Host*);
    bool (*requestHide) (const Host*);
    void (*closed) (const Host*, bool wasDestroyed);
};

//==============================================================================
// The C layouts on the 64-bit targets we ship for.
static_assert (sizeof (void*) == 8, "the layouts below assume a 64-bit target");
// 4 + 4 + 4 bytes, with no padding.
static_assert (sizeof (Version) == 12);
// The 12-byte Version is padded to 16 so the first function pointer is 8-aligned. Three pointers
// follow: 16 + 24 = 40.
static_assert (sizeof (PluginEntry) == 40 && offsetof (PluginEntry, init) == 16);
// Version padded to 16, then nine pointers: 16 + 72 = 88.
static_assert (sizeof (PluginDescriptor) == 88 && offsetof (PluginDescriptor, id) == 16);
// After 16 bytes come hostData, name, vendor, url and version at 16 to 48, then four function
// pointers from 56: 56 + 32 = 88.
static_assert (sizeof (Host) == 88 && offsetof (Host, hostData) == 16 && offsetof (Host, getExtension) == 56);
// Twelve 8-byte pointers make 96 bytes, and onMainThread, the twelfth, sits at 11 × 8 = 88.
static_assert (sizeof (Plugin) == 96 && offsetof (Plugin, onMainThread) == 88);
// 4 + 4 + 2 + 2 + 4 = 16.
static_assert (sizeof (EventHeader) == 16);
// paramId at 16 is followed by 4 padding bytes so cookie lands at 24. Then noteId is at 32,
// portIndex at 36, channel at 38 and key at 40. Padding to 48 aligns value, giving 48 + 8 = 56.
static_assert (sizeof (ParamValueEvent) == 56 && offsetof (ParamValueEvent, cookie) == 24
               && offsetof (ParamValueEvent, key) == 40 && offsetof (ParamValueEvent, value) == 48);
// 16-byte header + 4-byte id, with 4-byte alignment, so no tail padding.
static_assert (sizeof (ParamGestureEvent) == 20);
// portIndex takes bytes 16–17 and data bytes 18–20. The size rounds up to 24 for the header's
// 4-byte alignment.
static_assert (sizeof (MidiEvent) == 24 && offsetof (MidiEvent, data) == 18);
// 8 + 8 + 4 + 4 + 8 = 32.
static_assert (sizeof (AudioBuffer) == 32);
// framesCount ends at 12, so transport is padded to 16. The pointers then run 16, 24, 32, the two
// counts sit at 40 and 44, and inEvents and outEvents are at 48 and 56.
static_assert (sizeof (Process) == 64 && offsetof (Process, audioInputs) == 24
               && offsetof (Process, audioInputsCount) == 40 && offsetof (Process, inEvents) == 48);
// id 4 + name 256 puts flags at 260 and channelCount at 264. Padding to 272 aligns portType,
// inPlacePair is at 280, and the size pads to 288.
static_assert (sizeof (AudioPortInfo) == 288 && offsetof (AudioPortInfo, flags) == 260
               && offsetof (AudioPortInfo, portType) == 272);
// Counts at 260 and 264 put the bool at 268 and the channel count at 272. Padding to 280 aligns
// the pointer. The output trio follows at 288, 292 and 296, ending at 304.
static_assert (offsetof (AudioPortsConfig, hasMainInput) == 268 && offsetof (AudioPortsConfig, mainInputPortType) == 280
               && offsetof (AudioPortsConfig, mainOutputPortType) == 296 && sizeof (AudioPortsConfig) == 304);
// id and flags take 8 bytes, cookie 8, so name starts at 16. module starts at 272 and ends at
// 1296, then three doubles end at 1320.
static_assert (sizeof (ParamInfo) == 1320 && offsetof (ParamInfo, name) == 16 && offsetof (ParamInfo, minValue) == 1296);
// 4 + 4 + 4 + 256 = 268, all 4-byte aligned.
static_assert (sizeof (NotePortInfo) == 268);
// api pointer at 0 and the 8-byte union at 8.
static_assert (sizeof (Window) == 16 && offsetof (Window, x11) == 8);
// Three bools in bytes 0–2 are padded to 4, then two uint32 values: 4 + 8 = 12.
static_assert (sizeof (GuiResizeHints) == 12 && offsetof (GuiResizeHints, aspectRatioWidth) == 4);
// setParent is the eleventh of fifteen pointers: 10 × 8 = 80.
static_assert (sizeof (PluginGui) == 15 * sizeof (void*) && offsetof (PluginGui, setParent) == 80);
// requestResize follows resizeHintsChanged: 1 × 8 = 8.
static_assert (sizeof (HostGui) == 5 * sizeof (void*) && offsetof (HostGui, requestResize) == 8);
} // namespace brisal::clap
