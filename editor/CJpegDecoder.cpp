/*
 * Runs libjpeg over a JPEG held in memory, writing into a malloc'd RGB buffer. Its error manager's
 * exit handler longjmps back into decodeRgb instead of returning into the library. decode then
 * copies that buffer into a framework RGB image and frees it, whether the copy succeeds or
 * allocation fails.
 */
#include "CJpegDecoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

namespace
{
// The manager must be the first member: stopDecoding casts info->err, which points at it, back to
// the whole JpegErrors to reach the jump buffer.
struct JpegErrors
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void stopDecoding(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

// Warnings and messages are dropped instead of printed.
void ignoreMessage(j_common_ptr) {}

struct DecodedRgb
{
    unsigned char* pixels = nullptr; // width x height x 3, malloc'd
    int width = 0;
    int height = 0;
};

// Only plain C objects live in this frame: longjmp leaves it without running destructors.
bool decodeRgb(const unsigned char* data, unsigned long size, juce::int64 maximumPixels, DecodedRgb& out)
{
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = stopDecoding;
    errors.manager.output_message = ignoreMessage;

    // Declared volatile so the pointer assigned after setjmp is still valid when the longjmp
    // returns to it, letting the jump branch free the buffer.
    unsigned char* volatile pixels = nullptr;
    if (setjmp(errors.jump) != 0)
    {
        jpeg_destroy_decompress(&info);
        std::free(pixels);
        return false;
    }

    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, size);
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK)
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_RGB;
    // Output width, height and component count are computed here, so the size can be checked
    // before anything is allocated.
    jpeg_calc_output_dimensions(&info);
    const juce::int64 width = info.output_width;
    const juce::int64 height = info.output_height;
    // Rows are laid out as width x 3 bytes, so any component count other than 3 is refused.
    if (width < 1 || height < 1 || width * height > maximumPixels || info.output_components != 3)
    {
        jpeg_destroy_decompress(&info);
        return false;
    }

    pixels = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(width * height * 3)));
    if (pixels == nullptr)
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height)
    {
        // The row address comes from output_scanline, so each call writes the next width x 3
        // bytes.
        JSAMPROW row = pixels + static_cast<size_t>(info.output_scanline) * static_cast<size_t>(width) * 3;
        if (jpeg_read_scanlines(&info, &row, 1) != 1)
            break;
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);

    out.pixels = pixels;
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    return true;
}
} // namespace

juce::Image CJpegDecoder::decode(const void* data, size_t size, juce::int64 maximumPixels)
{
    DecodedRgb rgb;
    if (data == nullptr || size == 0 ||
        !decodeRgb(static_cast<const unsigned char*>(data), static_cast<unsigned long>(size), maximumPixels,
                   rgb))
        return {};

    juce::Image image;
    try
    {
        image = juce::Image(juce::Image::RGB, rgb.width, rgb.height, false);
        const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < rgb.height; ++y)
        {
            const unsigned char* source =
                rgb.pixels + static_cast<size_t>(y) * static_cast<size_t>(rgb.width) * 3;
            auto* line = pixels.getLinePointer(y);
            // Each source triple becomes one opaque pixel; the line pointer advances by the
            // bitmap's own pixelStride, not by a fixed 3 bytes.
            for (int x = 0; x < rgb.width; ++x, source += 3, line += pixels.pixelStride)
                reinterpret_cast<juce::PixelRGB*>(line)->setARGB(0xff, source[0], source[1], source[2]);
        }
    }
    catch (const std::bad_alloc&)
    {
        image = {};
    }
    std::free(rgb.pixels);
    return image;
}
