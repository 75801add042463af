/*
 * Makes number-and-unit pairs unbreakable, then wraps greedily. keepNumbersWithUnits turns the
 * space between a word ending in a number and a following unit into a no-break space, so
 * wrapLines, which splits only at ordinary spaces, takes the pair as one word. Lines are measured
 * with symbolTextWidth.
 */
#include "ui/TextWrapping.h"

#include "ui/Symbols.h"

namespace vemo
{
namespace
{
constexpr juce::juce_wchar kNoBreakSpace = 0x00a0;

// "5", "-4.5", "+3.0", "(100": a word that ends in a number.
bool endsInNumber (const juce::String& word)
{
    // "(100" passes because leading brackets and signs are trimmed, leaving digits; "v1" fails
    // because the 'v' remains.
    if (word.isEmpty() || ! juce::CharacterFunctions::isDigit (word.getLastCharacter()))
        return false;
    const auto number = word.trimCharactersAtStart ("([+-").removeCharacters (juce::String::charToString (0x2212));
    return number.isNotEmpty() && number.containsOnly ("0123456789.,");
}

// "dB", "%)", "kHz;": a unit the interface writes after numbers, with any punctuation that follows it.
bool isUnit (const juce::String& word)
{
    static const juce::StringArray units { "dB", "dBFS", "LUFS", "%", "Hz", "kHz", "ms", "s" };
    // Trailing punctuation is trimmed before an exact, case-sensitive match, so "dB." counts and
    // "DB" does not.
    return units.contains (word.trimCharactersAtEnd (".,;:!?)"));
}
} // namespace

juce::String keepNumbersWithUnits (const juce::String& text)
{
    juce::String out;
    out.preallocateBytes (text.getNumBytesAsUTF8() + 8);
    auto rest = text;

    while (rest.isNotEmpty())
    {
        const int space = rest.indexOfChar (' ');
        if (space < 0)
        {
            out += rest;
            break;
        }
        const auto word = rest.substring (0, space);
        out += word;
        rest = rest.substring (space + 1);
        const auto next = rest.upToFirstOccurrenceOf (" ", false, false);
        // "gain 5 dB." keeps its first space and gets a no-break space before "dB."; each space,
        // even one of several in a row, is copied or replaced singly.
        out += juce::String::charToString (endsInNumber (word) && isUnit (next) ? kNoBreakSpace : (juce::juce_wchar) ' ');
    }
    return out;
}

juce::StringArray wrapLines (const juce::String& text, const juce::Font& font, float width, int maxLines)
{
    juce::StringArray words;
    words.addTokens (keepNumbersWithUnits (text), " ", {});
    words.removeEmptyStrings();

    juce::StringArray lines;
    juce::String line;
    int next = 0;
    for (; next < words.size(); ++next)
    {
        const auto candidate = line.isEmpty() ? words[next] : line + " " + words[next];
        // A line's first word is always taken, even when wider than `width`; the ellipsis step
        // below trims it.
        if (line.isEmpty() || symbolTextWidth (candidate, font) <= width)
        {
            line = candidate;
            continue;
        }
        lines.add (line);
        line = words[next];
        // On reaching maxLines, `next` still indexes the word that did not fit, which tells the
        // ellipsis step that text was left out.
        if (lines.size() == maxLines)
            break;
    }
    if (lines.size() < maxLines && line.isNotEmpty())
    {
        lines.add (line);
        line.clear();
    }

    if (lines.isEmpty())
        return lines;

    if (next < words.size() || symbolTextWidth (lines[lines.size() - 1], font) > width)
    {
        const juce::String ellipsis (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));
        auto last = lines[lines.size() - 1];
        // Characters are dropped until line plus ellipsis fits, which may leave the ellipsis
        // alone.
        while (last.isNotEmpty() && symbolTextWidth (last + ellipsis, font) > width)
            last = last.dropLastCharacters (1);
        lines.set (lines.size() - 1, last.trimEnd() + ellipsis);
    }
    return lines;
}
} // namespace vemo
