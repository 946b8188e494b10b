// Writes the seed corpus of the layout fuzz target: the default layout, layouts of every widget
// kind with embedded PNG, JPEG and GIF images, broken and hostile layouts, and background images.
// The first byte of a seed chooses a layout text (0) or a background image (1).
#include "FuzzSeeds.h"

#include "PngWriter.h"
#include "WUDDefaultLayout.h"

#include <cstdio>
#include <jpeglib.h>
#include <string>
#include <vector>

namespace
{
// The framework's memory-block base-64 form: the byte count, ".", then six bits per character
// from the lowest bit of the first byte on.
std::string toMemoryBlockBase64(const FileBytes& bytes)
{
    // Index 0 is '.', so a group of six zero bits is written as '.'; each of the 64 six-bit values
    // has one character.
    static const char alphabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    // For example, 3 bytes start the text with "3." and then take 24 bits, so 4 characters follow.
    std::string text = std::to_string(bytes.size()) + ".";
    const size_t bits = bytes.size() * 8;
    // The last group may be short: its missing high bits stay zero. For example, 1 byte gives 8
    // bits, so 2 characters, the second carrying only bits 6 and 7.
    for (size_t bit = 0; bit < bits; bit += 6)
    {
        int value = 0;
        for (int i = 0; i < 6 && bit + i < bits; ++i)
            value |= ((bytes[(bit + i) / 8] >> ((bit + i) % 8)) & 1) << i;
        text += alphabet[value];
    }
    return text;
}

// Red steps by 9 per column and green by 5 per row, both wrapping at 256, and blue stays fixed. 12
// x 36 gives 432 pixels, so 1296 bytes.
FileBytes makePng(int width, int height)
{
    RgbImage image{width, height, {}};
    // Three bytes per pixel, sized before any pixel is set.
    image.pixels.resize(static_cast<size_t>(width * height * 3));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.set(x, y, static_cast<std::uint8_t>(x * 9), static_cast<std::uint8_t>(y * 5), 0x80);
    return encodePng(image);
}

FileBytes makeJpeg(int width, int height)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // With the standard error manager, a libjpeg error ends the process instead of returning here.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the output buffer with malloc and sets size when compression finishes,
    // which is why the buffer is released with std::free.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // jpeg_set_defaults reads in_color_space, so it must follow the colour settings above.
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<size_t>(width * 3));
    // next_scanline grows by one with each row written, so this loop writes exactly image_height
    // rows.
    while (info.next_scanline < info.image_height)
    {
        for (int x = 0; x < width; ++x)
        {
            row[static_cast<size_t>(x * 3)] = static_cast<unsigned char>(x * 7);
            // Green follows the row index times 3, wrapping at 256.
            row[static_cast<size_t>(x * 3 + 1)] = static_cast<unsigned char>(info.next_scanline * 3);
            row[static_cast<size_t>(x * 3 + 2)] = 0x40;
        }
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    // The bytes are copied out before the compressor is destroyed and the buffer freed.
    FileBytes bytes(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return bytes;
}

// A 1 x 1 GIF with two colours, a comment extension and a graphic control extension.
FileBytes makeGif()
{
    return {'G', 'I',  'F', '8',  '9', 'a', 1, 0, 1, 0, 0x80, 0,    0,    0xff, 0,   0, 0,
            0,   0xff, '!', 0xf9, 4,   1,   0, 0, 0, 0, '!',  0xfe, 2,    'h',  'i', 0, ',',
            0,   0,    0,   0,    1,   0,   1, 0, 0, 2, 2,    0x44, 0x01, 0,    ';'};
}

// For example, image("1", png) gives "<1>" followed by the byte count, ".", the characters, and
// then "</1>".
std::string image(const std::string& number, const FileBytes& bytes)
{
    return "<" + number + ">" + toMemoryBlockBase64(bytes) + "</" + number + ">";
}
} // namespace

int main(int argc, char** argv)
{
    // Without an output folder there is nothing to write.
    if (argc < 2)
        return 2;
    const auto png = makePng(12, 36);
    const auto jpeg = makeJpeg(16, 48);
    const auto gif = makeGif();
    // One layout holding images 1 to 3 and every widget kind, some of them twice with few
    // attributes. The numbered attributes go to the builder as they stand.
    const std::string every =
        "<Player width='300' height='200' website='https://example.org'><Images>" + image("1", png) +
        image("2", jpeg) + image("3", gif) +
        "</Images>"
        "<Label x='1' y='2' width='80' height='20' 5='36' 6='Serif' 7='14' 8='Text' 2='1' "
        "16777957='ff00ff00'/>"
        "<keyboard x='0' y='150' width='300' height='50' 2='2' 3='1' 4='36,72' 16797796='ffeeeeee'/>"
        "<knob x='10' y='30' 1='1' 11='3' 2='101' 9='3'/><knob x='60' y='30' 1='2'/><knob 1='-1' 2='205'/>"
        "<Combo x='100' y='30' width='80' height='20' 2='200' 16780132='ff202020'/>"
        "<Button x='200' y='30' 1='3' 2='10' 10='64' 3='yes' 8='B'/><Button 2='https://example.org'/>"
        "<fader x='240' y='20' width='20' height='100' 1='1' 3='0'/>"
        "<meter x='280' y='20' 2='33' 1='2'/><vu x='150' y='60' 1='1' 11='3' 4='-20,3' 2='34'/>"
        "</Player>";
    // After the default and full layouts come zero and negative sizes, image blocks with a
    // negative count, a count larger than their data or no '.', a text cut off inside a tag, an
    // entity that refers to itself, a different root element, and an empty text.
    const std::vector<std::string> layouts = {
        defaultPlayerLayout,
        every,
        "<Player width='0' height='-1'><knob 1='9'/><vu 1='9' 11='1'/></Player>",
        "<Player><Images><1>-4.AAAA</1><2>99999999.AB</2><3>12</3></Images><knob 1='1'/></Player>",
        "<Player width='300'><knob",
        "<!DOCTYPE p [<!ENTITY a \"&a;&a;\">]><Player><Label 8='&a;'/></Player>",
        "<Layout/>",
        "",
    };
    std::vector<std::string> seeds;
    // Prefix 0 has its low bit clear, so the target reads the rest as layout text.
    for (const auto& layout : layouts)
        seeds.push_back(std::string(1, '\0') + layout);
    // Prefix 1 marks a background image; these are the raw file bytes, not base-64.
    for (const auto* bytes : {&png, &jpeg, &gif})
        seeds.push_back(std::string(1, '\1') + std::string(bytes->begin(), bytes->end()));

    // The writer's result becomes the exit status.
    return writeSeeds(argv[1], seeds);
}
