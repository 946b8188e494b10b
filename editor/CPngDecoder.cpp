/*
 * Decodes an in-memory PNG into a premultiplied ARGB image. The header is read first, so the pixel
 * limit is checked before any buffer is allocated. libpng then writes plain RGBA bytes, which are
 * copied pixel by pixel into the image's bitmap.
 */
#include "CPngDecoder.h"

#include <png.h>
#include <vector>

juce::Image CPngDecoder::decode(const void* data, size_t size, juce::int64 maximumPixels)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (data == nullptr || size == 0 || png_image_begin_read_from_memory(&png, data, size) == 0)
        return {};
    const juce::int64 width = png.width;
    const juce::int64 height = png.height;
    // The product is taken in 64 bits, so a huge header size is compared without overflowing.
    if (width < 1 || height < 1 || width * height > maximumPixels)
    {
        png_image_free(&png);
        return {};
    }

    png.format = PNG_FORMAT_RGBA;
    std::vector<juce::uint8> rgba;
    juce::Image image;
    try
    {
        rgba.resize(PNG_IMAGE_SIZE(png));
        image = juce::Image(juce::Image::ARGB, static_cast<int>(width), static_cast<int>(height), false);
    }
    catch (const std::bad_alloc&)
    {
        png_image_free(&png);
        return {};
    }
    if (png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr) == 0)
        return {};

    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
    const auto* source = rgba.data();
    for (int y = 0; y < image.getHeight(); ++y)
    {
        auto* line = pixels.getLinePointer(y);
        for (int x = 0; x < image.getWidth(); ++x, source += 4, line += pixels.pixelStride)
        {
            auto* pixel = reinterpret_cast<juce::PixelARGB*>(line);
            // libpng's bytes come as R, G, B, A; ARGB images hold premultiplied pixels.
            pixel->setARGB(source[3], source[0], source[1], source[2]);
            pixel->premultiply();
        }
    }
    return image;
}
