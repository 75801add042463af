// Build-time tool: renders every panel skin image named by the layout document at "_1x" and "_2x".
// Usage: SkinRenderer <ui_layout.json> <font folder> <output folder>
#include "SkinPainter.h"

#include <atomic>
#include <functional>
#include <iostream>
#include <thread>

namespace
{
using skin::SkinPart;

// Deletes any existing file first because a JUCE FileOutputStream opened on an existing file
// writes from its end, so stale bytes would remain. The extension picks the codec: ".jpg" gets
// JPEG at quality 0.92 and anything else gets PNG. Returns false if the stream cannot open or the
// encoder fails.
bool writeImage (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (! out.openedOk())
        return false;
    if (file.hasFileExtension ("jpg"))
    {
        juce::JPEGImageFormat jpeg;
        jpeg.setQuality (0.92f);
        return jpeg.writeImageToStream (image, out);
    }
    juce::PNGImageFormat png;
    return png.writeImageToStream (image, out);
}

// The image is the box's rounded size times the scale, and the transform maps panel coordinates
// onto it, so the paint callback draws in panel units. Example: box (100, 40, 30, 20) at scale 2
// gives a 60x40 image, and panel point (100, 40) lands on pixel (0, 0).
juce::Image renderBox (juce::Rectangle<float> box, int scale, const std::function<void (juce::Graphics&)>& paint)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt (box.getWidth()) * scale,
                       juce::roundToInt (box.getHeight()) * scale, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::translation (-box.getX(), -box.getY()).scaled ((float) scale));
    paint (g);
    return image;
}

juce::Image renderStrip (const skin::SkinPainter& painter, const SkinPart& knob, int scale)
{
    const int fw = juce::roundToInt (knob.box.getWidth()) * scale;
    const int fh = juce::roundToInt (knob.box.getHeight()) * scale;
    juce::Image strip (juce::Image::ARGB, fw, fh * knob.frames, true);
    juce::Graphics g (strip);
    for (int frame = 0; frame < knob.frames; ++frame)
    {
        // Restores the clip and transform at the end of each frame, so the frame offsets never add
        // up across iterations.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (0, frame * fh, fw, fh);
        // The frame offset is applied after scaling, so it is in pixels, matching the fh used for
        // the clip.
        g.addTransform (juce::AffineTransform::translation (-knob.box.getX(), -knob.box.getY())
                            .scaled ((float) scale)
                            .translated (0.0f, (float) (frame * fh)));
        const float position = knob.frames > 1 ? (float) frame / (float) (knob.frames - 1) : 0.0f;
        painter.paintKnob (g, knob, position);
    }
    return strip;
}
} // namespace

int main (int argc, char* argv[])
{
    // A usage error exits with 2, and every other failure exits with 1.
    if (argc != 4)
    {
        std::cerr << "usage: SkinRenderer <ui_layout.json> <font folder> <output folder>\n";
        return 2;
    }
    // Relative paths are resolved against the working directory.
    const juce::File layoutFile (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const juce::File fontFolder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
    const juce::File outFolder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[3]));

    juce::String error;
    auto layout = skin::SkinLayout::parse (layoutFile.loadFileAsString(), error);
    if (! layout)
    {
        std::cerr << layoutFile.getFullPathName() << ": " << error << "\n";
        return 1;
    }
    skin::SkinFonts fonts;
    if (! fonts.load (fontFolder, error))
    {
        std::cerr << error << "\n";
        return 1;
    }
    if (! outFolder.createDirectory())
    {
        std::cerr << "cannot create " << outFolder.getFullPathName() << "\n";
        return 1;
    }

    const skin::SkinPainter painter (*layout, fonts);
    // Atomic because save also runs on the worker threads. A failed write is reported and the
    // remaining images are still produced, with exit code 1 at the end.
    std::atomic<bool> failed { false };
    auto save = [&] (const juce::Image& image, const juce::String& fileName)
    {
        if (! writeImage (image, outFolder.getChildFile (fileName)))
        {
            std::cerr << "cannot write " << fileName << "\n";
            failed = true;
        }
    };

    // Text goes through one font engine that is not meant for concurrent use, so everything with
    // lettering is drawn here; the knob strips, which carry none and are most of the work, run in parallel.
    for (int scale : { 1, 2 })
    {
        // Example: scale 2 gives "_2x".
        const auto suffix = "_" + juce::String (scale) + "x";
        // An RGB image with no alpha, because the background is written as JPEG.
        juce::Image bg (juce::Image::RGB, layout->width * scale, layout->height * scale, true);
        {
            juce::Graphics g (bg);
            g.addTransform (juce::AffineTransform::scale ((float) scale));
            painter.paintBackground (g);
        }
        save (bg, "bg" + suffix + ".jpg");

        // Every part that is not a knob gets a lit image named "<part>_on_<n>x.png", cut to its
        // own box.
        for (auto& [name, part] : layout->parts)
            if (! part.isKnob())
                save (renderBox (part.box, scale, [&] (juce::Graphics& g) { painter.paintLit (g, part); }),
                      name + "_on" + suffix + ".png");
    }

    // Each knob contributes four jobs: a frame strip and a shadow at each scale. The lambdas hold
    // references into layout->parts and to painter, which outlive the join below.
    std::vector<std::function<void()>> jobs;
    for (auto& [name, part] : layout->parts)
        if (part.isKnob())
            for (int scale : { 1, 2 })
            {
                const auto suffix = "_" + juce::String (scale) + "x.png";
                jobs.push_back ([&, scale, suffix] { save (renderStrip (painter, part, scale), part.name + suffix); });
                jobs.push_back ([&, scale, suffix] { save (painter.renderKnobShadow (part, scale), part.name + "_shadow" + suffix); });
            }

    std::atomic<size_t> next { 0 };
    std::vector<std::thread> workers;
    // hardware_concurrency may report 0, and the clamp keeps the worker count between 1 and 4.
    const auto threadCount = juce::jlimit (1u, 4u, std::thread::hardware_concurrency());
    for (unsigned t = 0; t < threadCount; ++t)
        workers.emplace_back ([&] {
            // The shared counter hands each job index to exactly one worker, and a worker stops
            // once the counter passes the job count.
            for (size_t i; (i = next++) < jobs.size();)
                jobs[i]();
        });
    for (auto& w : workers)
        w.join();

    return failed ? 1 : 0;
}
