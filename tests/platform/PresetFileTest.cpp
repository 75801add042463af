/*
 * Checks the preset file reader and writer against hand-written files in the test data folder:
 * byte-exact output for fixed presets, read-then-write round trips, tag splitting, and refusal of
 * unusable or non-regular files without touching them. Each test owns a TemporaryUserFolders, and
 * files written by the tests go under its root. The helpers load whole files or strings into
 * memory blocks, so results are compared byte for byte.
 */
#include "platform/PresetFile.h"
#include "tests/platform/TemporaryUserFolders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
    using tessara::Preset;

    juce::File testData (const char* name)
    {
        // BRISAL_TEST_DATA_DIR comes from the build; the expected files sit in its presets
        // subfolder.
        return juce::File (BRISAL_TEST_DATA_DIR).getChildFile ("presets").getChildFile (name);
    }

    juce::MemoryBlock bytesOf (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return block;
    }

    juce::MemoryBlock bytesOf (const juce::String& text)
    {
        // Takes the UTF-8 bytes without a terminating zero, so the block compares equal to a file
        // holding the same text.
        return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
    }

    Preset defaultSettingsPreset()
    {
        // The real values of every preset-stored parameter at its default, in parameter order.
        const std::pair<const char*, double> defaults[] = {
            { "lowFreq", 60 }, { "lowGain", 0 }, { "midFreq", 1000 }, { "midGain", 0 }, { "midQ", 1 },
            { "highFreq", 10000 }, { "highGain", 0 }, { "hpf", 0 }, { "lpf", 0 },
            { "lowFreq2", 60 }, { "lowGain2", 0 }, { "midFreq2", 1000 }, { "midGain2", 0 }, { "midQ2", 1 },
            { "highFreq2", 10000 }, { "highGain2", 0 }, { "hpf2", 0 }, { "lpf2", 0 },
            { "eqIn", 1 }, { "step", 1 }, { "range", 0 }, { "stMode", 0 }, { "iron", 5 }, { "output", 0 },
            { "autoGain", 0 }, { "mix", 100 },
        };

        Preset preset;
        // Named Init with 26 default values, so that writing it must reproduce default.brisal
        // exactly.
        preset.name = "Init";

        for (const auto& [id, value] : defaults)
            preset.values.set (id, value);

        return preset;
    }

    class PresetFileTest : public ::testing::Test
    {
    protected:
        // Writes the exact bytes given, embedded NULs included, into the temporary root. EXPECT
        // rather than ASSERT lets the calling test go on and report its own failures.
        juce::File writeRaw (const char* name, const void* data, size_t size) const
        {
            auto file = folders.root.getChildFile (name);
            EXPECT_TRUE (file.replaceWithData (data, size));
            return file;
        }

        juce::File writeRaw (const char* name, const std::string& bytes) const
        {
            return writeRaw (name, bytes.data(), bytes.size());
        }

        TemporaryUserFolders folders;
    };

    TEST_F (PresetFileTest, DefaultSettingsWriteExactlyTheHandWrittenFile)
    {
        const auto target = folders.root.getChildFile ("Init.brisal");

        ASSERT_TRUE (tessara::writePresetFile (target, defaultSettingsPreset()));

        EXPECT_EQ (bytesOf (target), bytesOf (testData ("default.brisal")));
    }

    TEST_F (PresetFileTest, NumberFormsAndEscapingMatchTheHandWrittenFile)
    {
        Preset preset;
        // The name, category and description carry leading and trailing spaces, markup characters,
        // quotes and a CRLF, and the expected file fixes how each is trimmed and escaped.
        preset.name = "  Tom & \"Jerry\" <1>  ";
        preset.meta.category = " Drums ";
        preset.meta.tags = { "warm", "air" };
        preset.meta.description = "Line one\r\nline two ";

        // Covers zero, whole, fractional and negative values, floats widened to double (0.35f is
        // not exactly 0.35), and very small and very large magnitudes. number-forms.brisal then
        // fixes the exact text of each number.
        const std::pair<const char*, double> values[] = {
            { "zero", 0.0 }, { "whole", -3.0 }, { "big", 14000.0 }, { "half", 1.5 }, { "negHalf", -2.5 },
            { "q", (double) 0.35f }, { "tiny", 1.0e-5 }, { "million", 1.0e6 }, { "hundredth", (double) 0.05f },
            { "huge", -2.5e7 },
        };

        for (const auto& [id, value] : values)
            preset.values.set (id, value);

        EXPECT_EQ (bytesOf (tessara::presetFileText (preset)), bytesOf (testData ("number-forms.brisal")));
    }

    TEST_F (PresetFileTest, ReadThenWriteGivesIdenticalBytes)
    {
        for (const char* name : { "default.brisal", "number-forms.brisal" })
        {
            SCOPED_TRACE (name);
            // Both files must read successfully and then write back identically, so the reader
            // keeps everything the writer needs.
            const auto preset = tessara::readPresetFile (testData (name));
            ASSERT_TRUE (preset.has_value());

            const auto copy = folders.root.getChildFile (name);
            ASSERT_TRUE (tessara::writePresetFile (copy, *preset));
            EXPECT_EQ (bytesOf (copy), bytesOf (testData (name)));
        }
    }

    TEST_F (PresetFileTest, ExcludedAndMetaEntriesOfTheValuesAreNotWrittenAsParameters)
    {
        Preset preset;
        preset.name = "P";
        // bypass and os are excluded from the written parameters. A presetName entry in the values
        // does not become a parameter either: the written presetName comes from preset.name, as P.
        // Whole numbers are written with ".0".
        preset.values.set ("bypass", 1.0);
        preset.values.set ("os", 2.0);
        preset.values.set ("presetName", 3.0);
        preset.values.set ("iron", 2.0);

        const auto text = tessara::presetFileText (preset);

        EXPECT_TRUE (text.contains (" iron=\"2.0\" presetName=\"P\""));
        EXPECT_FALSE (text.contains ("bypass"));
        EXPECT_FALSE (text.contains ("os="));
    }

    TEST_F (PresetFileTest, TagsAreSplitTrimmedLowerCasedAndDeduplicated)
    {
        struct Case { const char* text; juce::StringArray expected; };
        // Tags split on ";" and ",". Leading "#" marks and surrounding spaces are removed, and
        // tags are lower-cased. Empty pieces are dropped and repeats keep their first position.
        // Inner spaces and quotes are not separators, so "warm vocal" and "\"a,b\"" stay whole.
        const Case cases[] = {
            { "#Warm; vocal, WARM ,, #  air", { "warm", "vocal", "air" } },
            { "warm vocal", { "warm vocal" } },
            { "\"a,b\", c", { "\"a,b\"", "c" } },
            { "##Deep;;  ; #", { "deep" } },
            { "", {} },
        };

        for (const auto& c : cases)
            EXPECT_EQ (tessara::parsePresetTags (c.text), c.expected) << c.text;
    }

    TEST_F (PresetFileTest, ReadingFollowsTheFileNotItsExtension)
    {
        // A .txt file with a lowercase root is still read as a preset. " 1e0 " and "+2.5" parse as
        // numbers, while "abc" and "-" are dropped. A blank category becomes User. With no
        // presetName, the name falls back to the file name without its extension.
        const auto file = writeRaw ("Fallback Name.txt",
                                    "<brisalpreset midQ=\" 1e0 \" lowGain=\"abc\" highGain=\"-\" iron=\"+2.5\" bypass=\"1\""
                                    " presetCategory=\"  \" presetTags=\"#B, a\" presetDescription=\" d \"/>");

        const auto preset = tessara::readPresetFile (file);

        ASSERT_TRUE (preset.has_value());
        EXPECT_EQ (preset->name, "Fallback Name");
        EXPECT_EQ (preset->meta.category, "User");
        EXPECT_EQ (preset->meta.tags, juce::StringArray ({ "b", "a" }));
        EXPECT_EQ (preset->meta.description, "d");
        EXPECT_DOUBLE_EQ ((double) preset->values["midQ"], 1.0);
        EXPECT_DOUBLE_EQ ((double) preset->values["iron"], 2.5);
        EXPECT_TRUE (preset->values.contains ("bypass")) << "carried, never applied or written";
        EXPECT_FALSE (preset->values.contains ("lowGain"));
        EXPECT_FALSE (preset->values.contains ("highGain"));
    }

    TEST_F (PresetFileTest, EmptyPresetNameAttributeGivesAnEmptyName)
    {
        // A presetName attribute that is present but empty gives an empty name, not the file name
        // "Named".
        const auto file = writeRaw ("Named.brisal", "<BRISALPRESET presetName=\"\"/>");

        const auto preset = tessara::readPresetFile (file);

        ASSERT_TRUE (preset.has_value());
        EXPECT_TRUE (preset->name.isEmpty());
    }

    TEST_F (PresetFileTest, UnusableFilesReadAsNoPresetAndAreLeftAsTheyWere)
    {
        const auto good = bytesOf (testData ("default.brisal")).toString().toStdString();

        std::string badByte = good;
        // Overwriting one byte with 0xff makes the text invalid UTF-8.
        badByte[good.find ("midQ")] = '\xff';

        std::string deep = "<BRISALPRESET>";
        for (int i = 0; i < 300000; ++i)
            deep += "<a>";

        // A pad of kMaxPresetFileBytes spaces, plus the surrounding markup, makes the file larger
        // than that limit.
        std::string oversized = "<BRISALPRESET pad=\"" + std::string ((size_t) tessara::kMaxPresetFileBytes, ' ') + "\"/>";

        std::string manyAttributes = "<BRISALPRESET";
        for (int i = 0; i < 100000; ++i)
            manyAttributes += " a" + std::to_string (i) + "=\"1\"";
        manyAttributes += "/>";

        struct Case { const char* what; std::string bytes; };
        const Case cases[] = {
            { "attributes by the hundred thousand", manyAttributes },
            { "corrupt byte", badByte },
            { "truncated", good.substr (0, good.size() / 2) },
            { "cut after the start tag", "<BRISALPRESET iron=\"2.0\">" },
            { "empty", {} },
            { "not XML", "iron=2.0" },
            { "foreign root", "<PRESET iron=\"2.0\"/>" },
            { "entity naming an undefined entity",
              "<!DOCTYPE BRISALPRESET [<!ENTITY a \"&xa;\">]>\n<BRISALPRESET iron=\"&a;\"/>" },
            { "entity expansion",
              "<!doctype x [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]><BRISALPRESET iron=\"&b;\"/>" },
            { "deep nesting", deep },
            { "oversized", oversized },
            { "NUL byte", std::string ("<BRISALPRESET iron=\"2.0\"/>\0<a>", 30) },
            { "two roots", "<BRISALPRESET/><BRISALPRESET/>" },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            // Each case overwrites the same file, and its bytes are captured before reading.
            const auto file = writeRaw ("hostile.brisal", c.bytes);
            const auto before = bytesOf (file);

            EXPECT_FALSE (tessara::readPresetFile (file).has_value());
            // A failed read must leave the file exactly as it was.
            EXPECT_EQ (bytesOf (file), before);
        }
    }

    TEST_F (PresetFileTest, AFileWithAHundredThousandTagsReadsWithEveryTagOnce)
    {
        std::string text = "<BRISALPRESET presetTags=\"";
        // 100000 tags built from i % 50000, so each name appears twice and deduplication leaves
        // 50000. The text is read from memory, under the name given as the third argument.
        for (int i = 0; i < 100000; ++i)
            text += "t" + std::to_string (i % 50000) + ",";
        text += "\"/>";

        const auto preset = tessara::readPresetData (text.data(), text.size(), "Many");

        ASSERT_TRUE (preset.has_value());
        EXPECT_EQ (preset->meta.tags.size(), 50000);
    }

    TEST_F (PresetFileTest, OnlyRegularFilesAreRead)
    {
        const auto folder = folders.root.getChildFile ("folder.brisal");
        ASSERT_TRUE (folder.createDirectory());
        const auto fifo = folders.root.getChildFile ("fifo.brisal");
        // mkfifo makes a POSIX named pipe. With no writer attached, a plain open for reading would
        // block, so the reader must refuse it without opening it.
        ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

        EXPECT_FALSE (tessara::readPresetFile (folder).has_value());
        EXPECT_FALSE (tessara::readPresetFile (fifo).has_value()) << "must not block on a FIFO either";
        EXPECT_FALSE (tessara::readPresetFile (folders.root.getChildFile ("missing.brisal")).has_value());
    }

    TEST_F (PresetFileTest, FailedWriteLeavesTheTargetAsItWas)
    {
        // The parent folder does not exist: the write must fail and must not create that folder.
        const auto target = folders.root.getChildFile ("missing-folder").getChildFile ("P.brisal");
        EXPECT_FALSE (tessara::writePresetFile (target, defaultSettingsPreset()));
        EXPECT_FALSE (target.getParentDirectory().exists());

        // A folder in the way of the target is not replaced.
        const auto blocked = folders.root.getChildFile ("Blocked.brisal");
        // create() also makes the missing parent, so Blocked.brisal becomes a folder holding a
        // file.
        ASSERT_TRUE (blocked.getChildFile ("inside").create().wasOk());
        EXPECT_FALSE (tessara::writePresetFile (blocked, defaultSettingsPreset()));
        EXPECT_TRUE (blocked.getChildFile ("inside").existsAsFile());
        // A non-recursive search of the root for *.tmp finds nothing after the failed write.
        EXPECT_EQ (folders.root.findChildFiles (juce::File::findFiles, false, "*.tmp").size(), 0) << "no temporary left";
    }
}
