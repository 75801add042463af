// The menu a right-click on a panel control opens: the parameter's name, ways to set its value, its
// MIDI learn state and its help line. Value items write through the panel, so they reach the same
// sides as dragging the control does (both sides while EDIT is "=").
#include "editor/BrisalEditor.h"

#include "editor/HelpTexts.h"
#include "ui/MenuItems.h"

namespace
{
// The longest parameter name, in characters, shown in the header.
constexpr int headerLength = 40;
// Limits the default value text. substring enforces the limit even if getText returns longer text.
constexpr int defaultTextLength = 24;
} // namespace

juce::PopupMenu BrisalEditor::buildControlMenu (const juce::String& id)
{
    juce::PopupMenu menu;
    auto* parameter = brisalProcessor.apvts.getParameter (id);

    // An unknown ID gives an empty menu, which showControlMenu then does not show.
    if (parameter == nullptr)
        return menu;

    menu.addSectionHeader (parameter->getName (headerLength));

    // Each value item writes a normalised value, fixed when the menu is built, through
    // panel.setParameterValue.
    const auto setValue = [this, id] (float normalised)
    {
        return act (*this, [id, normalised] (BrisalEditor& editor) { editor.panel.setParameterValue (id, normalised); });
    };

    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
    {
        const auto current = choice->getIndex();
        const auto& range = choice->getNormalisableRange();

        // One item per choice. Index i is snapped and mapped to 0..1; with three choices over
        // 0..2, choice 1 maps to 0.5. The current index is ticked.
        for (int i = 0; i < choice->choices.size(); ++i)
            menu.addItem (vemo::menuItem (choice->choices[i], {}, setValue (range.convertTo0to1 (range.snapToLegalValue ((float) i))),
                                          true, i == current));
    }
    else if (dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr)
    {
        // A bool counts as on above 0.5.
        const bool isOn = parameter->getValue() > 0.5f;
        menu.addItem (vemo::menuItem ("Off", {}, setValue (0.0f), true, ! isOn));
        menu.addItem (vemo::menuItem ("On", {}, setValue (1.0f), true, isOn));
    }
    else
    {
        // Continuous parameters get a default item and a typed-value item instead of a list.
        const auto defaultValue = parameter->getDefaultValue();
        const auto defaultText = parameter->getText (defaultValue, defaultTextLength).substring (0, defaultTextLength);
        menu.addItem (vemo::menuItem ("Default (" + defaultText + ")", "Dbl-click", setValue (defaultValue)));
        // Passing the zero point lets showValueEditor place the field over the knob, or at the
        // panel's centre.
        menu.addItem (vemo::menuItem (juce::String (juce::CharPointer_UTF8 ("Type a value\xe2\x80\xa6")), "Ctrl-click",
                                      act (*this, [id] (BrisalEditor& editor) { editor.panel.showValueEditor (id, {}); })));
    }

    menu.addSeparator();

    auto& map = brisalProcessor.getPlatform().midiMap;
    const auto controller = map.ccOfParam (id);

    // While this parameter is the learn target, the item cancels learning instead of starting it.
    if (map.learnTarget() != id)
        menu.addItem (vemo::menuItem (controller < 0 ? juce::String ("MIDI learn") : "MIDI learn (now CC " + juce::String (controller) + ")", {},
                                      act (*this, [id] (BrisalEditor& editor) { editor.brisalProcessor.getPlatform().midiMap.startLearn (id); })));
    else
        menu.addItem (vemo::menuItem ("Cancel MIDI learn", {},
                                      act (*this, [] (BrisalEditor& editor) { editor.brisalProcessor.getPlatform().midiMap.cancelLearn(); })));

    // Offered only when a controller is mapped; ccOfParam is negative when there is none.
    if (controller >= 0)
        menu.addItem (vemo::menuItem ("Clear MIDI (CC " + juce::String (controller) + ")", {},
                                      act (*this, [id] (BrisalEditor& editor) { editor.brisalProcessor.getPlatform().midiMap.forgetParam (id); })));

    if (const auto help = tessara::ui::parameterHelpText (id); help.isNotEmpty())
    {
        menu.addSeparator();
        // The help line is a disabled item, shown only to be read.
        menu.addItem (vemo::menuItem (help, {}, nullptr, false));
    }

    return menu;
}

void BrisalEditor::showControlMenu (const juce::String& id)
{
    auto menu = buildControlMenu (id);
    bool hasItem = false;

    // Counts only non-separator items, so an empty menu, as an unknown ID gives, never opens.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        hasItem = hasItem || ! it.getItem().isSeparator;

    if (! hasItem)
        return;

    // The menu carries this editor's look itself: the process default may belong to another editor.
    menu.setLookAndFeel (&menuLook);
    const auto mouse = juce::Desktop::getMousePosition();
    // Opens at the current mouse position, given as a zero-size screen area, with the panel as its
    // target.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&panel).withTargetScreenArea ({ mouse.x, mouse.y, 0, 0 }));
}
