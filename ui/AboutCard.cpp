/*
 * Builds and paints the about panel from an AboutInfo: a tinted left column with symbol, wordmark
 * or name and subtitle, and on the right label/value rows, a line of keys under them and a footer
 * with the maker's logo. refreshRows is the one place the rows are rebuilt: it reads
 * info.updateStatus, folds in a running check and its last message, enables or disables the check
 * key, then lays out and repaints. resized places the keys from rowsTop and the row count, so it
 * must run after the rows change. A manual check finishes later, and its result reaches the card
 * only through a SafePointer.
 */
#include "ui/AboutCard.h"

#include "ui/DesktopOpener.h"
#include "ui/Fonts.h"
#include "ui/GlassButton.h"
#include "ui/Theme.h"

#include <cmath>

namespace vemo
{
using theme::alpha;

namespace
{
// Pixel layout: the left column is 340 wide, the right column starts at 380 and stops 36 short of
// the right edge, and rows and keys are each 36 high.
constexpr int kLeftColumnWidth = 340;
constexpr int kRightColumnX = 380;
constexpr int kRightInset = 36;
constexpr int kRowHeight = 36;
constexpr int kKeyHeight = 36;
constexpr int kKeyGap = 10;
constexpr float kCorner = 16.0f;

// Used only to measure key captions in resized; the measured width plus 40 becomes each key's
// width.
juce::Font keyFont()
{
    return makeFont (2, 14.0f, 0.08f);
}

// The site's host name without scheme, "www." or path.
juce::String siteDomain (const juce::String& siteUrl)
{
    auto host = siteUrl.fromFirstOccurrenceOf ("://", false, false);
    if (host.isEmpty())
        host = siteUrl;
    host = host.upToFirstOccurrenceOf ("/", false, false);
    if (host.startsWithIgnoreCase ("www."))
        host = host.substring (4);
    return host;
}
} // namespace

AboutCard::Key::Key (const juce::String& caption, const juce::Colour* fill) : juce::Button (caption), accent (fill)
{
}

AboutCard::Key::~Key() = default;

void AboutCard::Key::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // One pixel of inset on every side, clamped so a key narrower than 2 px gets an empty body
    // instead of a negative one.
    const juce::Rectangle<float> body (1.0f, 1.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 2.0f));

    if (accent == nullptr)
        paintGlassButton (g, body, getButtonText(), isHighlighted, isDown, isEnabled(), false, false, 14.0f);
    else
        paintFilledButton (g, body, getButtonText(), *accent, isHighlighted, isDown, isEnabled(), 14.0f);
}

// info is declared before the keys, so it is built first; this is why &info.accent and
// info.siteUrl are already valid when the keys are constructed here.
AboutCard::AboutCard (AboutInfo aboutInfo)
    : info (std::move (aboutInfo)),
      checkKey ("CHECK FOR UPDATES", &info.accent),
      manualKey ("MANUAL", nullptr),
      siteKey (siteCaption (info.siteUrl), nullptr)
{
    checkKey.setTooltip ("Look for a newer version now");
    manualKey.setTooltip ("Open the user manual");
    // The tooltip uses the lower-case host, while siteCaption gives the key the same host in upper
    // case.
    siteKey.setTooltip ("Open " + siteDomain (info.siteUrl).toLowerCase() + " in the browser");

    checkKey.onClick = [this] { startManualCheck(); };
    manualKey.onClick = [this] { openManual(); };
    siteKey.onClick = [this]
    {
        if (info.siteUrl.isNotEmpty())
            desktop::openLink (info.siteUrl);
    };

    // All three keys start visible; resized skips hidden ones, so an owner that hides a key lets
    // the rest close up.
    for (auto* key : { &checkKey, &manualKey, &siteKey })
        addAndMakeVisible (*key);
    refreshRows();
}

AboutCard::~AboutCard() = default;

juce::String AboutCard::siteCaption (const juce::String& siteUrl)
{
    return siteDomain (siteUrl).toUpperCase();
}

void AboutCard::openManual()
{
    // A supplied openManual callback wins over manualUrl; when both are empty the key does
    // nothing.
    if (info.openManual)
        info.openManual();
    else if (info.manualUrl.isNotEmpty())
        desktop::openLink (info.manualUrl);
}

void AboutCard::startManualCheck()
{
    // Without a checker, or while a check is already running, clicks are ignored, so only one
    // check is ever in flight.
    if (! info.checkForUpdates || checking)
        return;
    checking = true;
    // The old message is dropped so that it cannot reappear once the new check returns without a
    // message.
    statusMessage.clear();
    refreshRows();

    // The check may end after the card has been closed: then its result has nowhere to go.
    info.checkForUpdates ([safe = juce::Component::SafePointer<AboutCard> (this)] (const juce::String& message)
    {
        if (auto* card = safe.getComponent())
        {
            // The message shows only when the status is state 0, which includes a card with no
            // updateStatus at all; any other state text takes precedence over it.
            card->checking = false;
            card->statusMessage = message;
            card->refreshRows();
        }
    });
}

void AboutCard::refreshRows()
{
    // Without updateStatus the default AboutUpdate is used, whose state is 0.
    update = info.updateStatus ? info.updateStatus() : AboutUpdate {};

    rows.clear();
    auto version = info.version;
    // Example: version "1.2.0" with build 57 becomes "1.2.0 (build 57)", followed by a separator
    // and "64-bit". A build of 0 leaves out the bracket.
    if (info.build > 0)
        version << " (build " << info.build << ")";
    version << juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 ")) << "64-bit";
    rows.push_back ({ "Version", version, false });

    Row updates { "Updates", {}, false };
    // Order matters: a running check hides every state; state 2 is the only highlighted row; state
    // 0 and unknown states fall through to the message or "Not checked".
    if (checking)
        updates.value = "Checking...";
    else if (update.state == 2)
        updates = { "Updates", "Version " + update.version + " available", true };
    else if (update.state == 1)
        updates.value = "Up to date";
    else if (update.state == 3)
        updates.value = "Could not check";
    else
        updates.value = statusMessage.isNotEmpty() ? statusMessage : juce::String ("Not checked");
    rows.push_back (updates);

    checkKey.setEnabled (! checking);
    // The key line sits directly under the rows, so it has to be placed again whenever the rows
    // are rebuilt.
    resized();
    repaint();
}

int AboutCard::rowsTop() const
{
    const int n = (int) rows.size();
    // Centres the rows plus 218 px reserved below them, then moves the block down 52, never higher
    // than 52. Example: height 500 with 2 rows gives (500 - 72 - 218) / 2 + 52 = 157.
    return juce::jmax (52, (getHeight() - kRowHeight * n - 218) / 2 + 52);
}

void AboutCard::resized()
{
    int x = kRightColumnX;
    // The keys go 28 px below the last row; with rows from 157 and 2 rows, that is 157 + 72 + 28 =
    // 257.
    const int y = rowsTop() + kRowHeight * (int) rows.size() + 28;
    for (auto* key : { &checkKey, &manualKey, &siteKey })
    {
        if (! key->isVisible())
            continue;
        const int w = (int) std::ceil (keyFont().getStringWidthFloat (key->getButtonText())) + 40;
        key->setBounds (x, y, w, kKeyHeight);
        x += w + kKeyGap;
    }
}

void AboutCard::paint (juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight();
    const float h = (float) H;

    {
        // The saved state limits the rounded clip to the left column's fills; the rest of paint
        // draws unclipped.
        juce::Graphics::ScopedSaveState state (g);
        juce::Path clip;
        clip.addRoundedRectangle (getLocalBounds().toFloat(), kCorner);
        g.reduceClipRegion (clip);

        const juce::Rectangle<float> left (0.0f, 0.0f, (float) kLeftColumnWidth, h);
        g.setGradientFill (juce::ColourGradient (alpha (theme::tintedWidgetBackground(), 0xeb), 0.0f, 0.0f,
                                                 alpha (theme::tintedMenuBackground(), 0x8c), (float) kLeftColumnWidth, h, false));
        g.fillRect (left);
        g.setGradientFill (juce::ColourGradient (alpha (theme::sheen(), 0x0f), 0.0f, 0.0f, alpha (theme::sheen(), 0), 0.0f,
                                                 h / 2.0f, false));
        g.fillRect (left);
        g.setColour (alpha (theme::sheen(), 0x1a));
        g.fillRect (juce::Rectangle<float> ((float) kLeftColumnWidth - 1.0f, 0.0f, 1.0f, h));
    }

    // With a symbol, its 128-high box starts 115 above the middle and the word area starts 39
    // below it (-115 + 154). Without one, the word area starts 38 above the middle. The subtitle
    // follows 56 below the word area's top.
    float y = h / 2.0f;
    if (info.symbol != nullptr)
    {
        info.symbol->drawWithin (g, { 36.0f, y - 115.0f, 268.0f, 128.0f }, juce::RectanglePlacement::centred, 1.0f);
        y = y - 115.0f + 154.0f;
    }
    else
    {
        y -= 38.0f;
    }
    const juce::Rectangle<float> wordArea (36.0f, y, 268.0f, 40.0f);
    if (info.wordmark != nullptr)
    {
        info.wordmark->drawWithin (g, wordArea, juce::RectanglePlacement::centred, 1.0f);
    }
    else
    {
        g.setColour (theme::tintedText());
        g.setFont (makeFont (3, 40.0f, 0.06f));
        g.drawText (info.name, wordArea, juce::Justification::centred, true);
    }
    y += 56.0f;
    g.setColour (theme::tintedTextDim());
    g.setFont (makeFont (1, 15.0f, 0.16f));
    g.drawText (info.subtitle, juce::Rectangle<float> (12.0f, y, 316.0f, 20.0f), juce::Justification::centred, true);

    // Example: width 900 gives 900 - 380 - 36 = 484 for the rows; 34% of that (about 165) holds
    // the labels and the rest the values.
    const float rw = (float) juce::jmax (0, juce::jmax (0, W - kRightColumnX) - kRightInset);
    const float lw = rw * 0.34f;
    const float rx = (float) kRightColumnX;
    float rowY = (float) rowsTop();
    for (const auto& row : rows)
    {
        g.setColour (theme::tintedTextFaint());
        g.setFont (makeFont (1, 15.0f, 0.04f));
        g.drawText (row.label, juce::Rectangle<float> (rx, rowY, juce::jmax (0.0f, lw), (float) kRowHeight),
                    juce::Justification::centredLeft, true);

        g.setColour (row.highlight ? theme::accentPale() : theme::tintedText());
        g.setFont (makeFont (1, 16.0f, 0.03f));
        // Values are kept to one line and may squeeze to 90% width before they are cut off.
        g.drawFittedText (row.value, juce::roundToInt (rx + lw), juce::roundToInt (rowY), juce::roundToInt (juce::jmax (0.0f, rw - lw)),
                          kRowHeight, juce::Justification::centredLeft, 1, 0.9f);

        g.setColour (alpha (theme::sheen(), 0x17));
        // The divider lies on the last pixel line of each 36-high row.
        g.fillRect (juce::Rectangle<float> (rx, rowY + 35.0f, rw, 1.0f));
        rowY += (float) kRowHeight;
    }

    // The footer baseline is 84 above the bottom, with a rule 12 above it and the logo 16 below
    // it.
    const float f = h - 84.0f;
    g.setColour (alpha (theme::sheen(), 0x1a));
    g.fillRect (juce::Rectangle<float> (rx, f - 12.0f, rw, 1.0f));
    if (info.makerLogo != nullptr)
    {
        const auto bounds = info.makerLogo->getDrawableBounds();
        // A zero height would divide by zero, so such a logo is skipped.
        if (bounds.getHeight() > 0.0f)
        {
            // Width follows from the aspect ratio at a height of 22: a 200 x 50 drawable gives 200
            // * 22 / 50 = 88, drawn right-aligned to the row width.
            const float e = bounds.getWidth() * 22.0f / bounds.getHeight();
            info.makerLogo->drawWithin (g, { rx + rw - e, f + 16.0f, e, 22.0f }, juce::RectanglePlacement::centred, 0.85f);
        }
    }
}
} // namespace vemo
