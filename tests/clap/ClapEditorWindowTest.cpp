// The CLAP layer's editor window with the editor in this process: the editor's own size changes become
// resize requests in physical pixels, and a refused request gives the editor the host's size back.
#include "editor/BrisalEditor.h"
#include "plugin/clap/ClapEditorWindow.h"
#include "tests/platform/MessagePump.h"

#include <gtest/gtest.h>

using brisal::clap::ClapEditorWindow;

namespace
{
// The editor comes from the processor and is handed to the window. The callback records each size
// the window asks the host for and answers with accept.
struct EditorWindowTest : ::testing::Test
{
    BrisalProcessor processor;
    std::vector<juce::Point<std::uint32_t>> requests;
    // Set it to false before a resize so the host refuses it.
    bool accept = true;

    std::unique_ptr<ClapEditorWindow> window = std::make_unique<ClapEditorWindow> (
        std::unique_ptr<juce::AudioProcessorEditor> (processor.createEditor()),
        [this] (std::uint32_t w, std::uint32_t h)
        {
            requests.push_back ({ w, h });
            return accept;
        });

    // This cast holds only while createEditor returns a BrisalEditor.
    BrisalEditor& editor() { return static_cast<BrisalEditor&> (window->getEditor()); }
};
} // namespace

TEST_F (EditorWindowTest, SelfResizeReachesTheHostAndTheWindowFollows)
{
    // A user scale of 1.25 gives 1092 × 1.25 = 1365 by 565 × 1.25 = 706.25, rounded to 706. That
    // becomes exactly one request, and the window takes the size.
    editor().setUserScale (1.25f);
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0], (juce::Point<std::uint32_t> (1365, 706)));
    EXPECT_EQ (window->getWidth(), 1365);
    EXPECT_EQ (window->physicalSize(), (juce::Point<std::uint32_t> (1365, 706)));
}

TEST_F (EditorWindowTest, RefusedResizeTakesTheHostsSizeBack)
{
    accept = false;
    editor().setUserScale (1.5f);
    ASSERT_EQ (requests.size(), 1u);
    // Lets queued messages run, since the host's size is taken back after the refusal.
    pumpMessagesFor (50);

    // After the refused 1.5 the editor is back at 1092 and scale 1, and the stored UI size
    // matches.
    EXPECT_EQ (editor().getWidth(), 1092);
    EXPECT_EQ (window->getWidth(), 1092);
    EXPECT_FLOAT_EQ (editor().getScale(), 1.0f);
    EXPECT_FLOAT_EQ (processor.getPlatform().getUiSize(), 1.0f) << "what is stored is what is shown";
    EXPECT_EQ (requests.size(), 1u) << "taking the size back asks nothing";
}

TEST_F (EditorWindowTest, HostSizeIsNotEchoedAsARequest)
{
    // The host sets 1638 by 848 (1092 × 1.5, and 565 × 1.5 = 847.5 rounded up). The editor takes
    // scale 1.5 without asking for anything in return.
    ASSERT_TRUE (window->setPhysicalSize (1638, 848));
    EXPECT_TRUE (requests.empty());
    EXPECT_FLOAT_EQ (editor().getScale(), 1.5f);
    // A zero width is refused.
    EXPECT_FALSE (window->setPhysicalSize (0, 100));
}

TEST (SmallRatio, FindsTheLayoutsProportion)
{
    // The ratio 1092/565 gives back 1092:565 and 2.0 gives 2:1, while 0 gives 0:0.
    EXPECT_EQ (brisal::clap::smallRatio (1092.0 / 565.0), (juce::Point<std::uint32_t> (1092, 565)));
    EXPECT_EQ (brisal::clap::smallRatio (2.0), (juce::Point<std::uint32_t> (2, 1)));
    EXPECT_EQ (brisal::clap::smallRatio (0.0), (juce::Point<std::uint32_t> (0, 0)));
}
