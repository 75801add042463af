// The product's about panel, shown inside a glass overlay: symbol, wordmark and subtitle on the left;
// version and update status rows, keys for an update check, the manual and the maker's site, and the
// maker's logo on the right. Everything it shows and does comes from the AboutInfo it is given.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace vemo
{
// The update status as the card shows it.
struct AboutUpdate
{
    int state = 0;          // 0 no result yet, 1 up to date, 2 update available, 3 check failed
    juce::String version;   // the latest version when state is 2
};

struct AboutInfo
{
    juce::String name;                          // drawn when there is no wordmark
    juce::String subtitle;
    std::shared_ptr<juce::Drawable> symbol;     // each may be null
    std::shared_ptr<juce::Drawable> wordmark;
    std::shared_ptr<juce::Drawable> makerLogo;
    juce::String version;
    int build = 0;                              // shown only when above 0
    juce::String manualUrl;                     // opened when openManual is empty
    juce::String siteUrl;
    juce::Colour accent;                        // fill of the check-for-updates key
    std::function<AboutUpdate()> updateStatus;
    std::function<void()> openManual;
    // Starts a manual check; the completion gets the result text, on the message thread.
    std::function<void (std::function<void (const juce::String&)>)> checkForUpdates;
};

class AboutCard : public juce::Component
{
public:
    struct Row
    {
        juce::String label;
        juce::String value;
        bool highlight = false;
    };

    class Key : public juce::Button
    {
    public:
        Key (const juce::String& caption, const juce::Colour* accent);
        ~Key() override;

        const juce::Colour* accent = nullptr;   // filled with this colour; null for a plain glass key

    protected:
        void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override;
    };

    explicit AboutCard (AboutInfo info);
    ~AboutCard() override;

    // Reads the update status again and redraws; the owner calls it whenever the status may have changed.
    void refreshRows();

    void paint (juce::Graphics& g) override;
    void resized() override;

    const std::vector<Row>& getRows() const { return rows; }
    bool isChecking() const { return checking; }
    Key& getCheckKey() { return checkKey; }
    Key& getManualKey() { return manualKey; }
    Key& getSiteKey() { return siteKey; }
    int rowsTop() const;

    // The caption of the site key and the words of its tooltip.
    static juce::String siteCaption (const juce::String& siteUrl);

private:
    void startManualCheck();
    void openManual();

    AboutInfo info;
    AboutUpdate update;
    bool checking = false;
    juce::String statusMessage;
    std::vector<Row> rows;
    Key checkKey, manualKey, siteKey;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutCard)
};
} // namespace vemo
