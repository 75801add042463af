// The image-skinned control surface under the editor's top bar: knobs, lamps, LEDs and the EQ screen
// painted from the embedded skin, every mouse action resolved against a list of controls laid out
// by the layout document, curves, band handles, meters and the spectrum analyser. It changes the
// plug-in only through host gestures on the parameter tree, and the band solo request.
#pragma once

#include "editor/PanelAnalyser.h"
#include "editor/PanelLayout.h"
#include "engine/BrisalProcessor.h"
#include "platform/MidiCcMap.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class BrisalPanel : public juce::Component, public juce::TooltipClient, private juce::Timer
{
public:
    enum class ControlKind
    {
        knob = 0,
        switchPosition = 1,
        toggle = 2,
        bandHandle = 3,
        midQLamp = 4
    };

    // One entry of the layout document's "parts".
    struct Part
    {
        juce::String name;
        juce::String kind;
        juce::Rectangle<float> box;
        juce::Rectangle<float> shadowBox;
        juce::Point<float> centre;
        float radius = 0.0f;
        int frames = 0;
        juce::String meter;
        float thresholdDb = 0.0f;
        int widthIndex = -1;
    };

    // One hit-testable control; its index in the list is its identity for hover, drag and readout.
    struct Control
    {
        ControlKind kind = ControlKind::knob;
        juce::String partName;
        juce::String parameterId; // side A's ID; empty for band handles
        int index = -1;
        int band = -1;
        juce::Rectangle<float> hitArea;
    };

    explicit BrisalPanel (BrisalProcessor&);
    ~BrisalPanel() override;

    //==============================================================================
    // What the editor installs and calls.
    std::function<void (const juce::String& parameterId)> onControlMenu;
    std::function<void()> onQuickTour;
    std::function<juce::String (const juce::String& parameterId)> helpTextFor;

    // Opens the typed-value editor for a parameter: over its knob when it has one, else centred on
    // `position`, and on the screen's centre when no position is given ((0, 0)).
    void showValueEditor (const juce::String& parameterId, juce::Point<float> position);
    // 0 off, 1 input (before the EQ), 2 output (after the EQ); out-of-range values are clamped.
    void setAnalyzerMode (int mode);
    // The parameter MIDI learn is armed for (pulsing), and the learned mappings.
    void setLearnMarks (const juce::String& learnTarget, std::vector<tessara::MidiCcMap::Mapping> learnedMappings);

    // Rectangles of the panel's sections in panel coordinates: 0 screen, 1 low band, 2 mid band,
    // 3 high band, 4 switch block, 5 output block; empty for any other number.
    juce::Rectangle<int> sectionBounds (int section) const;
    juce::Rectangle<int> partsBounds (const juce::StringArray& names) const;
    juce::Rectangle<float> unionOfParts (const juce::StringArray& names) const;
    // Where a click opens the quick tour: the product lettering above the switch block.
    juce::Rectangle<int> tourHotspot() const;

    // The edited side's twin of a band ID (side B when EDIT is on B), else the ID itself.
    juce::String editSideId (const juce::String& parameterId) const;
    // The parameters an action on an ID changes: both sides with EDIT "=", else the edited side's.
    std::vector<juce::RangedAudioParameter*> targetParameters (const juce::String& parameterId) const;
    // Sets every target of an ID to a normalised value, each as one host gesture.
    void setParameterValue (const juce::String& parameterId, float normalisedValue);

    //==============================================================================
    // Geometry and state, for the editor and for tests.
    static constexpr int numBands = 3;
    // The band parameters by band: low, mid, high.
    static constexpr const char* bandFrequencyIds[numBands] = { "lowFreq", "midFreq", "highFreq" };
    static constexpr const char* bandGainIds[numBands] = { "lowGain", "midGain", "highGain" };
    int stereoMode() const;
    int editSide() const;
    int controlAt (juce::Point<float> point) const;
    juce::String parameterIdAt (int controlIndex) const;
    const std::vector<Control>& getControls() const noexcept { return controls; }
    const std::map<juce::String, Part>& getParts() const noexcept { return parts; }
    juce::Point<float> handlePoint (int band) const { return handlePoints[(size_t) band]; }
    juce::Rectangle<float> getScreenRect() const noexcept { return screenRect; }
    juce::Rectangle<float> getMeterArea() const noexcept { return meterArea; }
    float getPlotLeft() const noexcept { return plotLeft; }
    float getPlotRight() const noexcept { return plotRight; }
    float frequencyToX (double frequency) const;
    double xToFrequency (double x) const;
    float gainToY (double gainDb) const;
    // Where curves and handles show: the screen's glass left of the meters. A handle is drawn, and
    // can be grabbed, only here.
    juce::Rectangle<float> handleArea() const;
    bool isPartLit (const Part& part) const;
    float meterLevel (const juce::String& meter) const;
    float widthShown() const noexcept { return widthShownDb; }
    float controlPosition (const Control& control) const;
    juce::String bandReadoutText (int band) const;
    const PanelAnalyser& analyser() const noexcept { return spectrum; }
    bool isSpectrumVisible() const noexcept { return spectrumVisible; }
    int getSelectedBand() const noexcept { return selectedBand; }
    juce::TextEditor* getValueEditor() const noexcept { return valueEditor.get(); }
    // Whether a context draws the "_2x" images: its physical pixel scale, view transform included, is above 1.01.
    static bool wantsDoubleImages (juce::Graphics&);
    // The skin image of that name at "_1x" or "_2x" (null when missing); cached per panel.
    juce::Image skinImage (const juce::String& name, bool use2x) const;

    // Rebuilds the panel's parts and controls from a document (the constructor uses the embedded one).
    void parsePanelLayout (const juce::var& document);
    void buildPanelControls();

    // The menu a right-click on a band handle opens, built from the current state.
    juce::PopupMenu handleMenu (int band);
    // The look the panel's own menus are drawn with.
    juce::LookAndFeel& menuLook() const noexcept { return *panelLook; }

    // One display tick (meters, analyser, parameter changes); the timer calls it every 33 ms.
    void refreshFromProcessor();
    // The analyser's part of the tick; returns whether it asked for the screen to be repainted.
    bool updateAnalyzer();

    //==============================================================================
    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool keyPressed (const juce::KeyPress&) override;
    juce::String getTooltip() override;

private:
    void timerCallback() override;

    // Parameters
    juce::RangedAudioParameter* parameter (const juce::String& id) const;
    float rawValue (const juce::String& id) const;
    int choiceValue (const juce::String& id) const;
    juce::RangedAudioParameter* bandParameter (int band, bool gain) const;
    void setControlPosition (const Control& control, float position, const std::vector<juce::RangedAudioParameter*>& targets);
    void setMidQ (float q);
    void nudgeBand (int band, double octaves, double db);
    void setSolo (int band, bool on);
    int soloRequestFor (int band) const;
    void resetBand (int band);
    void copyBandToOtherSide (int band);
    static void writeValue (const std::vector<juce::RangedAudioParameter*>& targets, float normalisedValue);
    void beginDragGestures();
    void endDragGestures();

    // Drawing
    void syncPanelFromParameters();
    void drawEditLabels (juce::Graphics&) const;
    void drawKnobs (juce::Graphics&, bool use2x) const;
    void drawHandles (juce::Graphics&) const;
    void drawLearnPulse (juce::Graphics&) const;
    void drawReadout (juce::Graphics&, int controlIndex) const;
    void updateMeters();
    int findControl (ControlKind kind, int band) const;

    // Value entry and the handle menu
    void closeValueEditor (bool apply);
    void dismissValueEditor();
    void showHandleMenu (int band);

    BrisalProcessor& processor;

    // Layout
    std::map<juce::String, Part> parts;
    std::vector<Control> controls;
    juce::Rectangle<float> screenRect, meterArea;
    float plotLeft = 0.0f, plotRight = 1.0f;
    float freqLow = 20.0f, freqHigh = 20000.0f;
    float gainSpanDb = 12.0f, gainSpanPx = 100.0f, zeroDbY = 0.0f;
    mutable std::map<juce::String, juce::Image> imageCache;

    // Interaction
    int hoverIndex = -1;
    int dragIndex = -1;
    float dragStartPosition = 0.0f;
    juce::Point<float> dragAnchor;
    double dragStartFrequency = 1000.0;
    double dragStartGain = 0.0;
    int axisLock = 0;
    bool soloByAlt = false;
    bool shiftAtAnchor = false;
    int menuSolo = -1;
    int selectedBand = -1;
    // What a drag writes to and ends, fixed at mouse-down: automation may move EDIT or the stereo
    // mode mid-drag, and a gesture must end on the parameters it began on.
    juce::RangedAudioParameter* dragSource = nullptr;      // knob or handle frequency: the value read
    juce::RangedAudioParameter* dragGainSource = nullptr;  // handle gain: the value read
    std::vector<juce::RangedAudioParameter*> dragTargets;     // knob, or handle frequency
    std::vector<juce::RangedAudioParameter*> dragGainTargets; // handle gain
    bool dragGesturesOpen = false;

    // Display
    std::map<juce::String, float> meterLevels;
    float widthShownDb = -100.0f;
    juce::Path curveA, curveB;
    bool showCurveB = false;
    std::array<juce::Point<float>, numBands> handlePoints {};
    juce::String paramSignature;
    juce::String learnTarget;
    std::vector<tessara::MidiCcMap::Mapping> learnedMappings;

    // Spectrum
    int analyserMode = 0;
    PanelAnalyser spectrum;
    bool spectrumVisible = false;

    // Value entry
    std::unique_ptr<juce::TextEditor> valueEditor;
    std::unique_ptr<juce::LookAndFeel> panelLook;

    JUCE_DECLARE_WEAK_REFERENCEABLE (BrisalPanel)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrisalPanel)
};
