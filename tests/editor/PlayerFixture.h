// A player on an instrument of the test's own, built on the message thread, and the makings of
// generated layouts: synthetic filmstrips as PNG files in the layout's base-64 form.
#pragma once

#include "CMessageThread.h"
#include "CPlayerGUI.h"
#include "MInstrument.h"
#include "PngWriter.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

class PlayerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CMessageThread::run([this]
                            { player = std::make_unique<CPlayerGUI>(&instrument, nullptr, keyboardState); });
    }

    void TearDown() override
    {
        CMessageThread::run([this] { player.reset(); });
    }

    // Loads the layout text into the player; the message for the user, if any.
    juce::StringArray load(const std::string& layout)
    {
        juce::StringArray message;
        CMessageThread::run(
            [&]
            {
                instrument.layoutXml = layout;
                message = player->loadLayout();
            });
        return message;
    }

    template <typename Function> void onMessageThread(Function&& function) { CMessageThread::run(function); }

    MInstrument instrument;
    juce::MidiKeyboardState keyboardState;
    std::unique_ptr<CPlayerGUI> player;
};

// A strip of `frames` frames of frameWidth x frameHeight, stacked top to bottom (or side by side),
// frame i filled with grey level i, as a PNG file.
inline juce::MemoryBlock makeStripPng(int frameWidth, int frameHeight, int frames, bool vertical = true)
{
    juce::Image image(juce::Image::ARGB, vertical ? frameWidth : frameWidth * frames,
                      vertical ? frameHeight * frames : frameHeight, true);
    juce::Graphics g(image);
    for (int i = 0; i < frames; ++i)
    {
        g.setColour(
            juce::Colour::greyLevel(static_cast<float>(i) / static_cast<float>(juce::jmax(1, frames - 1))));
        if (vertical)
            g.fillRect(0, i * frameHeight, frameWidth, frameHeight);
        else
            g.fillRect(i * frameWidth, 0, frameWidth, frameHeight);
    }
    juce::MemoryOutputStream stream;
    juce::PNGImageFormat().writeImageToStream(image, stream);
    return stream.getMemoryBlock();
}

// An image element of a layout: the image's bytes in the framework's memory-block base-64 form.
inline std::string imageElement(const std::string& number, const juce::MemoryBlock& bytes)
{
    return "<" + number + ">" + bytes.toBase64Encoding().toStdString() + "</" + number + ">";
}

// A PNG file whose valid header chunk states width x height, 8-bit RGBA; its pixel data is
// missing, so only a decoder that allocates before reading it can get into trouble.
inline juce::MemoryBlock makePngHeader(juce::uint32 width, juce::uint32 height)
{
    const juce::uint8 signature[] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    juce::MemoryOutputStream stream;
    stream.write(signature, sizeof signature);
    stream.writeIntBigEndian(13);
    juce::MemoryOutputStream chunk;
    chunk.write("IHDR", 4);
    chunk.writeIntBigEndian(static_cast<int>(width));
    chunk.writeIntBigEndian(static_cast<int>(height));
    const juce::uint8 format[] = {8, 6, 0, 0, 0};
    chunk.write(format, sizeof format);
    stream.write(chunk.getData(), chunk.getDataSize());
    stream.writeIntBigEndian(
        static_cast<int>(pngCrc32(static_cast<const std::uint8_t*>(chunk.getData()), chunk.getDataSize())));
    // Padding as a 7.8 KB file might carry it.
    for (int i = 0; i < 8000; ++i)
        stream.writeByte(0);
    return stream.getMemoryBlock();
}
