# The plug-in target: shared code (static library "BrisalEQ") plus the VST3 module.
# The codes below identify the plug-in in every saved project: never change them.
juce_add_plugin(BrisalEQ
    PRODUCT_NAME "BRISAL EQ"
    COMPANY_NAME "Vemo DSP"
    COMPANY_WEBSITE ""
    BUNDLE_ID "com.vemodsp.brisal"
    VERSION 1.0.2
    PLUGIN_MANUFACTURER_CODE Vemo
    PLUGIN_CODE Bris
    FORMATS VST3
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    VST3_CATEGORIES Fx EQ
    NEEDS_CURL TRUE
    NEEDS_WEB_BROWSER FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE)

target_compile_definitions(BrisalEQ
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=1
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_MODAL_LOOPS_PERMITTED=0)

target_include_directories(BrisalEQ PUBLIC "${CMAKE_SOURCE_DIR}")

target_link_libraries(BrisalEQ
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_dsp
        juce::juce_gui_extra
        juce::juce_cryptography
    PUBLIC
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags
        ${BRISAL_SYSTEM_AUDIO_LIBS})

# Consumers of the shared code (tests, benchmarks, the CLAP module) compile against the same
# JUCE headers and settings, but link the modules' object code from BrisalEQ itself.
add_library(brisal_shared INTERFACE)
target_link_libraries(brisal_shared INTERFACE BrisalEQ ${BRISAL_SYSTEM_AUDIO_LIBS})
target_include_directories(brisal_shared INTERFACE
    "$<TARGET_PROPERTY:BrisalEQ,INCLUDE_DIRECTORIES>")
target_compile_definitions(brisal_shared INTERFACE
    "$<TARGET_PROPERTY:BrisalEQ,COMPILE_DEFINITIONS>")
