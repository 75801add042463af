// The host state chunk through the real processor: layout, round trips, the restore rules and
// chunks from a hostile or broken project.
#include "engine/BrisalProcessor.h"
#include "engine/ParameterLayout.h"
#include "platform/Platform.h"
#include "tests/platform/MessagePump.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

using tessara::Platform;
using tessara::PresetBank;

namespace
{
// Builds a chunk in the framework's binary layout: a magic int, the UTF-8 byte count, the text
// itself and one trailing zero. Tests can then feed any text, including text that is not XML at
// all. flush() trims the block to the bytes actually written, so the returned size is exactly 8 +
// length + 1.
juce::MemoryBlock chunkOfText (const juce::String& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    out.flush();
    return block;
}

juce::String textOfChunk (const juce::MemoryBlock& chunk)
{
    // Skips the 8 header bytes and drops the trailing zero, so the text is size - 9 bytes long.
    // For example, a 100-byte chunk yields 91 bytes of text.
    return juce::String::fromUTF8 (static_cast<const char*> (chunk.getData()) + 8, (int) chunk.getSize() - 9);
}

// Counts only those change notifications whose details have programChanged set. Parameter changes
// are ignored.
struct ProgramChangeCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.programChanged)
            ++count;
    }
    std::atomic<int> count { 0 };
};

struct PlatformState : ::testing::Test
{
    BrisalProcessor processor;
    Platform& platform = processor.getPlatform();

    juce::RangedAudioParameter& param (const juce::String& id) { return *processor.apvts.getParameter (id); }
    float realOf (const juce::String& id) { return param (id).convertFrom0to1 (param (id).getValue()); }
    // Converts a real value into the normalised form and sets it with host notification, as a host
    // automation move would.
    void setReal (const juce::String& id, float value) { param (id).setValueNotifyingHost (param (id).convertTo0to1 (value)); }

    juce::MemoryBlock save()
    {
        juce::MemoryBlock chunk;
        processor.getStateInformation (chunk);
        return chunk;
    }

    void restore (const juce::MemoryBlock& chunk) { processor.setStateInformation (chunk.getData(), (int) chunk.getSize()); }
    void restoreText (const juce::String& text) { restore (chunkOfText (text)); }

    // A state document with the given root attributes and PARAM children.
    static juce::String stateText (const juce::String& rootAttributes, const juce::String& children = {})
    {
        // The document has stateVersion "1" and ends with an empty MIDI element, matching the
        // order that saved chunks have. The caller supplies the remaining root attributes and any
        // PARAM children.
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <BRISAL stateVersion=\"1\" " + rootAttributes + ">"
               + children + "<MIDI/></BRISAL>";
    }

    static void pumpMessages() { pumpMessagesFor (20); }
};
} // namespace

TEST_F (PlatformState, SaveRestoreSaveGivesIdenticalBytes)
{
    // A mix of non-default values, a user identity and a UI scale is set, so a byte-identical
    // second save proves that every part survives the round trip.
    setReal ("lowGain", 3.5f);
    setReal ("midFreq", 2480.0f);
    setReal ("midQ", 0.35f);
    setReal ("hpf2", 3.0f);
    setReal ("stMode", 2.0f);
    setReal ("os", 2.0f);
    setReal ("stereoEdit", 1.0f);
    setReal ("output", -7.3f);
    platform.setIdentity ({ "Kick Bus", PresetBank::user, 0 }, true);
    platform.setUiSize (1.25f);
    const auto first = save();

    BrisalProcessor fresh;
    fresh.setStateInformation (first.getData(), (int) first.getSize());
    juce::MemoryBlock second;
    fresh.getStateInformation (second);

    EXPECT_EQ (first, second);
    EXPECT_EQ (textOfChunk (first), textOfChunk (second));

    const auto identity = fresh.getPlatform().currentIdentity();
    EXPECT_EQ (identity.name, "Kick Bus");
    EXPECT_EQ (identity.bank, PresetBank::user);
    EXPECT_EQ (fresh.getPlatform().getUiSize(), 1.25f);

    // Besides matching bytes, each parameter of the fresh instance must hold the same normalised
    // value, within 1e-6.
    for (auto* p : processor.getParameters())
    {
        auto* mine = dynamic_cast<juce::RangedAudioParameter*> (p);
        auto* theirs = fresh.apvts.getParameter (mine->paramID);
        EXPECT_NEAR (theirs->getValue(), mine->getValue(), 1.0e-6) << mine->paramID;
    }
}

TEST_F (PlatformState, ChunkHasTheFrameworkHeaderAndTheStateLayout)
{
    const auto chunk = save();
    const auto* bytes = static_cast<const unsigned char*> (chunk.getData());

    // A chunk of 9 bytes or less could not hold the header, the terminator and any text.
    ASSERT_GT (chunk.getSize(), 9u);
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes, 4), "VC2!");
    // The length field is read as little-endian and must equal the whole size minus the 8-byte
    // header and the trailing zero.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) chunk.getSize() - 9);
    EXPECT_EQ (bytes[chunk.getSize() - 1], 0);

    const auto text = textOfChunk (chunk);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    // The document is written on a single line with no newline characters.
    EXPECT_FALSE (text.containsChar ('\n'));

    // The same bytes the framework's own writer gives for that document.
    auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    juce::MemoryBlock framework;
    // Rewriting the parsed document through copyXmlToBinary must give the same bytes, so the chunk
    // is exactly the framework's own format.
    juce::AudioProcessor::copyXmlToBinary (*xml, framework);
    EXPECT_EQ (framework, chunk);

    EXPECT_EQ (xml->getTagName(), "BRISAL");
    // The root attributes come in a fixed order: stateVersion, presetName, presetBank. uiSize is
    // appended as a fourth attribute only once a scale has been set.
    ASSERT_EQ (xml->getNumAttributes(), 3); // no uiSize while no scale is set
    EXPECT_EQ (xml->getAttributeName (0), "stateVersion");
    EXPECT_EQ (xml->getAttributeValue (0), "1");
    EXPECT_EQ (xml->getAttributeName (1), "presetName");
    EXPECT_EQ (xml->getAttributeValue (1), "Init");
    EXPECT_EQ (xml->getAttributeName (2), "presetBank");
    EXPECT_EQ (xml->getAttributeValue (2), "factory");

    // There are 30 PARAM children in paramIds order, each with exactly id then value, followed by
    // MIDI as child 30, which makes 31 in all.
    ASSERT_EQ (xml->getNumChildElements(), 31);
    for (int i = 0; i < 30; ++i)
    {
        const auto* child = xml->getChildElement (i);
        EXPECT_EQ (child->getTagName(), "PARAM");
        ASSERT_EQ (child->getNumAttributes(), 2);
        EXPECT_EQ (child->getAttributeName (0), "id");
        EXPECT_EQ (child->getAttributeValue (0), brisal::paramIds[(size_t) i]);
        EXPECT_EQ (child->getAttributeName (1), "value");
    }
    EXPECT_NEAR (xml->getChildElement (2)->getDoubleAttribute ("value"), 1000.0, 1.0e-3);
    EXPECT_EQ (xml->getChildElement (30)->getTagName(), "MIDI");
    EXPECT_EQ (xml->getChildElement (30)->getNumChildElements(), 0);

    platform.setUiSize (1.5f);
    xml = juce::parseXML (textOfChunk (save()));
    EXPECT_EQ (xml->getAttributeName (3), "uiSize");
    EXPECT_EQ (xml->getAttributeValue (3), "1.5");
}

TEST_F (PlatformState, UnusableChunksRestoreNothingAndCrashNothing)
{
    // 100000 nested opening tags, none of them closed.
    const auto deep = juce::String::repeatedString ("<a>", 100000);

    // Gives a root with eight nested PARAM elements, nine levels deep in all, which must also be
    // rejected.
    juce::String nineLevels = "<BRISAL>";
    for (int i = 0; i < 8; ++i)
        nineLevels << "<PARAM>";

    struct Case
    {
        const char* what;
        juce::MemoryBlock chunk;
    };
    // Each case below must leave the saved state byte for byte as it was. Some cases damage the
    // header of a valid chunk: the first magic byte, the length set to zero or to all ones, or the
    // chunk cut to 40 bytes. Others are well-framed text that is not usable: not XML, a foreign
    // root, an entity pointing to an undefined one, a DOCTYPE in front of a valid state, deep
    // nesting, or an unknown entity in an attribute.
    const Case cases[] = {
        { "zero length", {} },
        { "header only", juce::MemoryBlock ("VC2!\x05\0\0\0", 8) },
        { "wrong magic", [] { auto c = chunkOfText (stateText ("presetName=\"X\"")); static_cast<char*> (c.getData())[0] = 'W'; return c; }() },
        { "length zero", [] { auto c = chunkOfText (stateText ("presetName=\"X\"")); c.copyFrom ("\0\0\0\0", 4, 4); return c; }() },
        { "negative length", [] { auto c = chunkOfText (stateText ("presetName=\"X\"")); c.copyFrom ("\xff\xff\xff\xff", 4, 4); return c; }() },
        { "truncated", [] { auto c = chunkOfText (stateText ("presetName=\"X\"")); c.setSize (40); return c; }() },
        { "not xml", chunkOfText ("hello, host") },
        { "another root", chunkOfText ("<OTHER presetName=\"X\"/>") },
        { "entity bomb", chunkOfText ("<!DOCTYPE B [<!ENTITY a \"&xa;\">]><B n=\"&a;\"/>") },
        { "doctype before a valid state", chunkOfText ("<!DOCTYPE BRISAL>" + stateText ("presetName=\"X\"")) },
        { "deep nesting", chunkOfText (deep) },
        { "nine levels", chunkOfText (nineLevels) },
        { "unknown entity", chunkOfText (stateText ("presetName=\"&xa;\"")) },
    };

    // A distinctive state is set first, so any partial restore would show up in the saved bytes or
    // in the name.
    setReal ("midGain", 4.0f);
    platform.setIdentity ({ "Before", PresetBank::file, 0 }, true);
    const auto before = save();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        restore (c.chunk);
        // Pumping also catches work the failed restore might have posted to the message thread.
        pumpMessages();
        EXPECT_EQ (save(), before);
        EXPECT_EQ (platform.currentName(), "Before");
    }
}

TEST_F (PlatformState, RandomChunksNeverCrash)
{
    // The fixed seed makes the same 2000 mutations repeat on every run. Each chunk gets 1 to 8
    // random byte overwrites. Half of the chunks are also cut to a random shorter length;
    // nextInt(size) lies in 0..size-1, so the cut may leave the chunk empty.
    juce::Random random (1234);
    const auto valid = save();

    for (int i = 0; i < 2000; ++i)
    {
        auto chunk = valid;
        const int flips = 1 + random.nextInt (8);
        for (int f = 0; f < flips; ++f)
            static_cast<char*> (chunk.getData())[random.nextInt ((int) chunk.getSize())] = (char) random.nextInt (256);
        if (random.nextBool())
            chunk.setSize ((size_t) random.nextInt ((int) chunk.getSize()));
        restore (chunk);
    }
    pumpMessages();
    // The only requirement here is that no crash or hang occurs.
    SUCCEED();
}

TEST_F (PlatformState, UnusableChunkCancelsAProgramChosenFromAnotherThread)
{
    // Program 3 is posted from the host thread. Before the message thread runs it, an unusable
    // chunk is restored, and that drops the pending selection, so Init remains.
    std::thread host ([this] { processor.setCurrentProgram (3); });
    host.join();
    restore (chunkOfText ("VC2!"));
    pumpMessages();

    EXPECT_EQ (platform.currentName(), "Init");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
}

TEST_F (PlatformState, IdentityAndScaleRestoreRules)
{
    struct Case
    {
        const char* attributes;
        const char* name;
        int bank;
        float uiSize;
    };
    // The bank must be exactly "user" or "file", otherwise it is factory, and a missing name gives
    // Init. A user name containing a path separator, or one made only of dots, is moved to the
    // file bank, while "..Bass" stays user. uiSize is clamped to 0.75..2.0, and 0 or nan leave the
    // scale unchanged.
    const Case cases[] = {
        { "presetName=\"A\" presetBank=\"user\"", "A", PresetBank::user, 1.0f },
        { "presetName=\"A\" presetBank=\"file\"", "A", PresetBank::file, 1.0f },
        { "presetName=\"A\" presetBank=\"User\"", "A", PresetBank::factory, 1.0f },
        { "presetName=\"A\"", "A", PresetBank::factory, 1.0f },
        { "presetBank=\"file\"", "Init", PresetBank::file, 1.0f },
        // A user preset name that would lead out of the presets folder is only a name.
        { "presetName=\"../../.bashrc\" presetBank=\"user\"", "../../.bashrc", PresetBank::file, 1.0f },
        { "presetName=\"a\\b\" presetBank=\"user\"", "a\\b", PresetBank::file, 1.0f },
        { "presetName=\"..\" presetBank=\"user\"", "..", PresetBank::file, 1.0f },
        { "presetName=\".\" presetBank=\"user\"", ".", PresetBank::file, 1.0f },
        { "presetName=\"..Bass\" presetBank=\"user\"", "..Bass", PresetBank::user, 1.0f },
        { "uiSize=\"1.5\"", "Init", PresetBank::factory, 1.5f },
        { "uiSize=\"3\"", "Init", PresetBank::factory, 2.0f },
        { "uiSize=\"0.5\"", "Init", PresetBank::factory, 0.75f },
        { "uiSize=\"0\"", "Init", PresetBank::factory, 1.0f },
        { "uiSize=\"nan\"", "Init", PresetBank::factory, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.attributes);
        // The scale is reset for each case, so a rejected uiSize shows as the 1.0 set here.
        platform.setUiSize (1.0f);
        restoreText (stateText (c.attributes));
        const auto identity = platform.currentIdentity();
        EXPECT_EQ (identity.name, c.name);
        EXPECT_EQ (identity.bank, c.bank);
        EXPECT_EQ (identity.slot, 0);
        EXPECT_EQ (platform.getUiSize(), c.uiSize);
    }
}

TEST_F (PlatformState, RootTagInAnotherCaseIsAccepted)
{
    // A lowercase root without stateVersion or MIDI is still accepted. After the restore, the
    // parameter tree's type is BRISAL.
    restoreText ("<brisal presetName=\"Lower\"><PARAM id=\"iron\" value=\"2\"/></brisal>");
    EXPECT_EQ (platform.currentName(), "Lower");
    EXPECT_EQ (realOf ("iron"), 2.0f);
    EXPECT_EQ (processor.apvts.state.getType().toString(), "BRISAL");
}

TEST_F (PlatformState, StoredValuesAreCleanedBeforeUse)
{
    // Values are moved away from their defaults first, so any fall back to a default is visible.
    setReal ("iron", 9.0f);
    setReal ("mix", 10.0f);
    setReal ("output", 5.0f);
    setReal ("highGain", 4.0f);
    setReal ("midGain", 3.0f);

    // nan and inf fall back to the default, and 40 and -3 are clamped to the ends of their ranges.
    // 1e300 overflows float and so falls back to the default, as does an element with no value.
    // midGain, absent from the document, also takes its default.
    restoreText (stateText ("presetName=\"X\"",
                            "<PARAM id=\"iron\" value=\"nan\"/>"
                            "<PARAM id=\"mix\" value=\"inf\"/>"
                            "<PARAM id=\"output\" value=\"40\"/>"
                            "<PARAM id=\"lowFreq\" value=\"-3\"/>"
                            "<PARAM id=\"midQ\" value=\"1e300\"/>"
                            "<PARAM id=\"highGain\"/>"));

    EXPECT_EQ (realOf ("iron"), 5.0f);       // default
    EXPECT_EQ (realOf ("mix"), 100.0f);      // default
    EXPECT_EQ (realOf ("output"), 12.0f);    // range end
    EXPECT_EQ (realOf ("lowFreq"), 30.0f);   // range start
    EXPECT_FLOAT_EQ (realOf ("midQ"), 1.0f); // beyond float: not finite, default
    EXPECT_EQ (realOf ("highGain"), 0.0f);   // no value: default
    EXPECT_EQ (realOf ("midGain"), 0.0f);    // absent: default, as the parameter tree gives it
}

TEST_F (PlatformState, RestoredTextIsKeptUntilTheParameterMoves)
{
    // Restored value strings such as "50.00" are written back verbatim while the parameter keeps
    // that value.
    restoreText (stateText ("presetName=\"X\"", "<PARAM id=\"mix\" value=\"50.00\"/><PARAM id=\"iron\" value=\"2.50\"/>"));
    EXPECT_EQ (realOf ("mix"), 50.0f);

    auto xml = juce::parseXML (textOfChunk (save()));
    EXPECT_EQ (xml->getChildByAttribute ("id", "mix")->getStringAttribute ("value"), "50.00");
    EXPECT_EQ (xml->getChildByAttribute ("id", "iron")->getStringAttribute ("value"), "2.50");

    // Once mix moves, its value is written in the processor's own form, "75.0". iron, which has
    // not moved, keeps its restored text.
    setReal ("mix", 75.0f);
    xml = juce::parseXML (textOfChunk (save()));
    EXPECT_EQ (xml->getChildByAttribute ("id", "mix")->getStringAttribute ("value"), "75.0");
    EXPECT_EQ (xml->getChildByAttribute ("id", "iron")->getStringAttribute ("value"), "2.50");
}

TEST_F (PlatformState, UnknownParamsAreWrittenBackAfterOursAndBeforeMidi)
{
    // Unknown PARAM ids, including IRON since ids compare by exact case, are kept with all their
    // attributes in their original order. They are placed after the 30 known PARAM elements and
    // before MIDI. The OTHER element is dropped, giving 30 + 2 + 1 = 33 children. iron takes 3,
    // not IRON's 7.
    restoreText (stateText ("presetName=\"X\"",
                            "<PARAM id=\"futureKnob\" value=\"0.25\" extra=\"keep\"/>"
                            "<PARAM id=\"iron\" value=\"3\"/>"
                            "<OTHER id=\"x\"/>"
                            "<PARAM id=\"IRON\" value=\"7\"/>"));

    const auto xml = juce::parseXML (textOfChunk (save()));
    ASSERT_EQ (xml->getNumChildElements(), 33);
    EXPECT_EQ (xml->getChildElement (30)->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               "<PARAM id=\"futureKnob\" value=\"0.25\" extra=\"keep\"/>");
    EXPECT_EQ (xml->getChildElement (31)->getStringAttribute ("id"), "IRON");
    EXPECT_EQ (xml->getChildElement (32)->getTagName(), "MIDI");
    EXPECT_EQ (realOf ("iron"), 3.0f);

    // Kept across a further save and restore, also in a fresh instance.
    BrisalProcessor fresh;
    // A second round trip through a fresh instance gives the same bytes, so the unknown entries
    // survive more than one save.
    const auto chunk = save();
    fresh.setStateInformation (chunk.getData(), (int) chunk.getSize());
    juce::MemoryBlock again;
    fresh.getStateInformation (again);
    EXPECT_EQ (again, chunk);
}

TEST_F (PlatformState, RestoreClearsUndoAndAlwaysReportsAProgramChange)
{
    ProgramChangeCounter counter;
    processor.addListener (&counter);

    // An open transaction plus a value change, flushed into the tree with copyState(), leaves an
    // undo step to be cleared.
    processor.undoManager.beginNewTransaction ("Something");
    setReal ("lowGain", 2.0f);
    processor.apvts.copyState();
    ASSERT_TRUE (processor.undoManager.canUndo());

    // The restore empties the undo history and reports one program change, even though the name
    // Init is the same as before.
    restoreText (stateText ("presetName=\"Init\""));
    EXPECT_FALSE (processor.undoManager.canUndo());
    EXPECT_EQ (counter.count.load(), 1);

    // Restoring values does not itself become an undo step once the tree has been flushed.
    restoreText (stateText ("presetName=\"Init\"", "<PARAM id=\"lowGain\" value=\"-4\"/>"));
    processor.apvts.copyState();
    EXPECT_FALSE (processor.undoManager.canUndo());
    EXPECT_EQ (counter.count.load(), 2);

    processor.removeListener (&counter);
}

TEST_F (PlatformState, RestoreOffTheMessageThreadInstallsTheTreeThere)
{
    const auto chunk = chunkOfText (stateText ("presetName=\"Away\"", "<PARAM id=\"midGain\" value=\"-2.5\"/>"));
    // Restores on a non-message thread; join() returns before any posted work has run.
    std::thread host ([&] { restore (chunk); });
    host.join();

    // Values and identity are there at once; the tree and the undo history follow on the message thread.
    EXPECT_EQ (realOf ("midGain"), -2.5f);
    EXPECT_EQ (platform.currentName(), "Away");

    pumpMessages();
    // After pumping, the tree's PARAM value for midGain matches the restored value.
    EXPECT_EQ ((float) processor.apvts.state.getChildWithProperty ("id", "midGain").getProperty ("value"), -2.5f);
    EXPECT_FALSE (processor.undoManager.canUndo());
}

// A host restoring state on its own thread while gestures begin and end on the message thread
// (the editor, or a learned controller) must never deadlock: each side takes the parameter
// tree's lock and a parameter's listener lock, and never one while holding the other.
TEST_F (PlatformState, HostRestoresWhileGesturesRunWithoutDeadlock)
{
    // Two chunks with opposite values for lowGain and highGain, so a mix of the two would be
    // detectable.
    juce::MemoryBlock chunks[2];
    for (int i = 0; i < 2; ++i)
    {
        setReal ("lowGain", i == 0 ? -6.0f : 6.0f);
        setReal ("highGain", i == 0 ? 3.0f : -3.0f);
        chunks[i] = save();
    }

    std::atomic<bool> done { false };
    std::thread host ([&]
    {
        // 300 alternating restores, where the last, i = 299, is chunks[1]. Meanwhile the message
        // thread opens and closes gestures on the same parameter.
        for (int i = 0; i < 300; ++i)
            restore (chunks[i % 2]);
        done = true;
    });

    auto& gain = param ("lowGain");
    for (int i = 0; ! done; ++i)
    {
        gain.beginChangeGesture();
        // Normalised values cycle through 0.00..0.99 as i counts up.
        gain.setValueNotifyingHost ((float) (i % 100) / 100.0f);
        gain.endChangeGesture();
        // Pumping every turn lets the tree installs that the host thread has posted run between
        // gestures.
        pumpMessagesFor (1);
    }
    host.join();

    // A final restore of chunks[1] on the message thread, after the gesture loop has moved
    // lowGain, must settle both values to that chunk.
    restore (chunks[1]);
    pumpMessages();
    EXPECT_EQ (realOf ("lowGain"), 6.0f);
    EXPECT_EQ (realOf ("highGain"), -3.0f);
}

// A host thread restoring two chunks one after the other while the message thread pumps: once
// things are quiet the newer chunk must be what the plug-in holds, in its parameters, its tree and
// its own chunk. Checked after every trial, not after one last restore on the message thread.
TEST_F (PlatformState, NewestOfTwoRestoresFromTheHostThreadAlwaysWins)
{
    juce::MemoryBlock chunks[2];
    for (int i = 0; i < 2; ++i)
    {
        setReal ("lowGain", i == 0 ? -6.0f : 6.0f);
        setReal ("midFreq", i == 0 ? 300.0f : 3000.0f);
        chunks[i] = save();
    }

    int stale = 0;
    // Each trial restores chunks[0] then chunks[1] from a new host thread while the message thread
    // pumps without waiting. stale counts the trials in which the parameters, the tree or the
    // saved bytes differ from chunks[1].
    for (int trial = 0; trial < 300; ++trial)
    {
        std::atomic<bool> done { false };
        std::thread host ([&] {
            restore (chunks[0]);
            restore (chunks[1]);
            done = true;
        });
        while (! done)
            pumpMessagesFor (0);
        host.join();
        pumpMessagesFor (2);

        const auto treeGain = (float) processor.apvts.state.getChildWithProperty ("id", "lowGain").getProperty ("value");
        if (realOf ("lowGain") != 6.0f || realOf ("midFreq") != 3000.0f || treeGain != 6.0f || save() != chunks[1])
            ++stale;
    }
    EXPECT_EQ (stale, 0);
}

// A host restore while the user holds a control: the restored value stands, the gesture's end
// adds no undo step over it, and nothing deadlocks whichever thread the host restores from.
TEST_F (PlatformState, RestoreDuringAnOpenGestureLeavesTheRestoredValue)
{
    // The chunk sets lowGain to -4. The loop runs the same check with the restore on the message
    // thread and then on a host thread.
    const auto chunk = chunkOfText (stateText ("presetName=\"Init\"", "<PARAM id=\"lowGain\" value=\"-4\"/>"));

    for (const bool fromHostThread : { false, true })
    {
        auto& gain = param ("lowGain");
        // The gesture is left open with lowGain at 9 while the restore happens.
        gain.beginChangeGesture();
        gain.setValueNotifyingHost (gain.convertTo0to1 (9.0f));

        if (fromHostThread)
            std::thread ([&] { restore (chunk); }).join();
        else
            restore (chunk);

        EXPECT_EQ (realOf ("lowGain"), -4.0f) << fromHostThread;
        // Closing the gesture after the restore must neither put 9 back nor add an undo step.
        gain.endChangeGesture();
        pumpMessages();

        EXPECT_EQ (realOf ("lowGain"), -4.0f) << fromHostThread;
        EXPECT_EQ ((float) processor.apvts.state.getChildWithProperty ("id", "lowGain").getProperty ("value"), -4.0f);
        EXPECT_FALSE (processor.undoManager.canUndo()) << fromHostThread;
    }
}
