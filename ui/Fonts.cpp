#include "ui/Fonts.h"

#include "FontData.h"

#include <array>

namespace vemo
{
namespace
{
constexpr const char* kFaceFiles[] = { "BarlowCondensed-Regular.ttf", "BarlowCondensed-SemiBold.ttf",
                                       "BarlowCondensed-Bold.ttf",    "BarlowCondensed-Black.ttf",
                                       "Barlow-Regular.ttf",          "Barlow-SemiBold.ttf",
                                       "Barlow-Bold.ttf" };
constexpr int kFaceCount = (int) std::size (kFaceFiles);

// Built on first use and released by JUCE's shutdown with its other singletons (the last instance of the
// plug-in going away), so no typeface or cached glyph outlives the JUCE it was made with; a module that
// stays loaded builds the table again when it is next used.
class TypefaceTable : public juce::DeletedAtShutdown
{
public:
    TypefaceTable()
    {
        for (int i = 0; i < kFaceCount; ++i)
            faces[(size_t) i] = loadEmbeddedTypeface (kFaceFiles[i]);
    }

    ~TypefaceTable() override { clearSingletonInstance(); }

    std::array<juce::Typeface::Ptr, kFaceCount> faces;

    JUCE_DECLARE_SINGLETON (TypefaceTable, false)
};

JUCE_IMPLEMENT_SINGLETON (TypefaceTable)

TypefaceTable& typefaceTable()
{
    return *TypefaceTable::getInstance();
}
} // namespace

juce::Typeface::Ptr loadEmbeddedTypeface (const juce::String& fileName)
{
    for (int i = 0; i < FontData::namedResourceListSize; ++i)
    {
        if (fileName != FontData::originalFilenames[i])
            continue;
        int size = 0;
        auto* data = FontData::getNamedResource (FontData::namedResourceList[i], size);
        if (data == nullptr || size <= 0)
            return nullptr;
        return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
    }
    return nullptr;
}

juce::Typeface::Ptr embeddedTypeface (int index)
{
    if (index < 0 || index >= kFaceCount)
        return nullptr;
    return typefaceTable().faces[(size_t) index];
}

juce::Font makeFont (int face, float height, float tracking)
{
    auto typeface = embeddedTypeface (face);
    juce::Font font = typeface != nullptr ? juce::Font (typeface) : juce::Font();
    font = font.withHeight (height);
    if (tracking != 0.0f)
    {
        // The kerning factor is a share of the font's own height, which equals `height` for any height
        // JUCE accepts as given; measuring keeps the spacing right where JUCE adjusts it.
        const auto measured = font.getHeight();
        if (measured > 0.0f)
            font = font.withExtraKerningFactor (height * tracking / measured);
    }
    return font;
}
} // namespace vemo
