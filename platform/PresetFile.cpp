/*
 * Presets are read and written as one XML element whose attributes hold one number per parameter,
 * beside name, category, tags and description attributes. Writing builds that element from a
 * preset's value set, dropping excluded ids, invalid XML names and non-finite numbers, and passes
 * the text to replaceFileContents. Reading caps the byte size and attribute count, parses through
 * parseGuarded, fills the metadata with defaults, and keeps only attributes whose text looks
 * numeric. Tags are split, stripped of leading hashes, lowercased and de-duplicated for both file
 * text and typed text.
 */
#include "platform/PresetFile.h"

#include "platform/GuardedXml.h"
#include "platform/SafeFiles.h"

#include <cmath>
#include <set>

namespace tessara
{
    namespace
    {
        constexpr const char* kRootTag = "BRISALPRESET";
        constexpr const char* kNameAttribute = "presetName";
        constexpr const char* kCategoryAttribute = "presetCategory";
        constexpr const char* kTagsAttribute = "presetTags";
        constexpr const char* kDescriptionAttribute = "presetDescription";
        constexpr const char* kDefaultCategory = "User";

        bool isNumberText (const juce::String& text)
        {
            // Only number characters with at least one digit are accepted, so "0.5" and "-1e3"
            // pass while "abc", "-" and "inf" fail. The parsing itself is left to getDoubleValue.
            return text.isNotEmpty()
                && text.containsOnly ("0123456789.-+eE")
                && text.containsAnyOf ("0123456789");
        }
    }

    bool isExcludedFromPresets (const juce::String& parameterId)
    {
        // These four parameter ids are never written to a preset file or applied from one.
        return parameterId == "bypass" || parameterId == "delta" || parameterId == "os" || parameterId == "stereoEdit";
    }

    bool isStoredInPresets (const juce::String& parameterId)
    {
        return ! isExcludedFromPresets (parameterId);
    }

    bool isPresetMetaAttribute (const juce::String& attributeName)
    {
        return attributeName == kNameAttribute || attributeName == kCategoryAttribute
            || attributeName == kTagsAttribute || attributeName == kDescriptionAttribute;
    }

    juce::StringArray parsePresetTags (const juce::String& text)
    {
        juce::StringArray tokens;
        // Commas and semicolons both separate tags; a separator inside double quotes does not
        // split.
        tokens.addTokens (text, ",;", "\"");

        juce::StringArray tags;
        std::set<juce::String> seen; // a file may hold any number of tags: no quadratic search

        for (auto token : tokens)
        {
            token = token.trim();

            // Every leading hash is removed before case is folded, so "#Bass", "##bass" and " BASS
            // " all give the single tag "bass".
            while (token.startsWithChar ('#'))
                token = token.substring (1);

            token = token.trim().toLowerCase();

            if (token.isNotEmpty() && seen.insert (token).second)
                tags.add (token);
        }

        return tags;
    }

    juce::StringArray parseTypedPresetTags (const juce::String& text)
    {
        // Typed text has its quote characters removed first, so a quote cannot hold separators
        // together into one tag.
        return parsePresetTags (text.removeCharacters ("\""));
    }

    juce::String presetFileText (const Preset& preset)
    {
        juce::XmlElement root (kRootTag);

        for (const auto& value : preset.values)
        {
            const auto id = value.name.toString();

            // Metadata names are skipped as values, so a value entry cannot overwrite the name or
            // tags written below.
            if (isExcludedFromPresets (id) || isPresetMetaAttribute (id) || ! juce::XmlElement::isValidXmlName (id))
                continue;

            const auto number = static_cast<double> (value.value);

            // Non-finite numbers are left out; reading would drop their text anyway because it has
            // no digits.
            if (std::isfinite (number))
                root.setAttribute (value.name, number);
        }

        const auto category = preset.meta.category.trim();
        root.setAttribute (kNameAttribute, preset.name.trim());
        // A blank category is written as the default "User".
        root.setAttribute (kCategoryAttribute, category.isEmpty() ? juce::String (kDefaultCategory) : category);
        root.setAttribute (kTagsAttribute, preset.meta.tags.joinIntoString (", "));
        root.setAttribute (kDescriptionAttribute, preset.meta.description.trim());

        return root.toString();
    }

    bool writePresetFile (const juce::File& file, const Preset& preset)
    {
        const auto text = presetFileText (preset);
        return vemo::files::replaceFileContents (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    std::optional<Preset> readPresetData (const void* data, size_t numBytes, const juce::String& fallbackName)
    {
        // Oversized data is rejected before any parsing.
        if (numBytes > kMaxPresetFileBytes)
            return std::nullopt;

        const auto root = vemo::xml::parseGuarded (data, numBytes, true);

        // Attributes are reached by index through a list: bound their number so a file packed with
        // attributes cannot keep the message thread busy for minutes.
        if (root == nullptr || ! root->getTagName().equalsIgnoreCase (kRootTag)
            || root->getNumAttributes() > kMaxPresetAttributes)
            return std::nullopt;

        Preset preset;
        // The fallback name applies only when the attribute is absent; a present but empty name
        // stays empty.
        preset.name = root->hasAttribute (kNameAttribute) ? root->getStringAttribute (kNameAttribute) : fallbackName;

        const auto category = root->getStringAttribute (kCategoryAttribute, kDefaultCategory).trim();
        preset.meta.category = category.isEmpty() ? juce::String (kDefaultCategory) : category;
        preset.meta.tags = parsePresetTags (root->getStringAttribute (kTagsAttribute));
        preset.meta.description = root->getStringAttribute (kDescriptionAttribute).trim();

        for (int i = 0; i < root->getNumAttributes(); ++i)
        {
            const auto name = root->getAttributeName (i);

            // Metadata attributes are never read as values. Every other attribute with numeric
            // text becomes a value, including ids that no parameter uses.
            if (isPresetMetaAttribute (name) || name.isEmpty())
                continue;

            const auto text = root->getAttributeValue (i).trim();

            if (isNumberText (text))
                preset.values.set (juce::Identifier (name), text.getDoubleValue());
        }

        return preset;
    }

    std::optional<Preset> readPresetFile (const juce::File& file)
    {
        // Reading is bounded by the same byte limit, and any status other than ok gives no preset.
        const auto read = vemo::files::readRegularFile (file, kMaxPresetFileBytes);

        if (read.status != vemo::files::ReadResult::Status::ok)
            return std::nullopt;

        return readPresetData (read.data.getData(), read.data.getSize(), file.getFileNameWithoutExtension());
    }
}
