// The built-in images of the player, as PNG bytes held in the plug-in: the background of an
// instrument without one, and the pictures of widgets whose layout names no image of its own.
// Drawn by tools/make-images into resources/images/.
#pragma once

#include "QRVImageData.h"

namespace QRVImages
{
// 593 x 242, opaque: laid out for the default player layout.
inline const char* const& defaultBackgroundPng = QRVImageData::defaultBackground_png;
inline constexpr int defaultBackgroundPngSize = QRVImageData::defaultBackground_pngSize;
// 100 x 6000: 60 square frames stacked top to bottom, needle at the left stop in frame 0.
inline const char* const& vuFilmstripPng = QRVImageData::vuFilmstrip_png;
inline constexpr int vuFilmstripPngSize = QRVImageData::vuFilmstrip_pngSize;
// 2 x 14: the lit bar of a level meter.
inline const char* const& meterBarPng = QRVImageData::meterBar_png;
inline constexpr int meterBarPngSize = QRVImageData::meterBar_pngSize;
// 31 x 34: a fader cap.
inline const char* const& faderThumbPng = QRVImageData::faderThumb_png;
inline constexpr int faderThumbPngSize = QRVImageData::faderThumb_pngSize;
// 34 x 17: two 17 x 17 button faces side by side, normal on the left, pressed on the right.
inline const char* const& buttonFacesPng = QRVImageData::buttonFaces_png;
inline constexpr int buttonFacesPngSize = QRVImageData::buttonFaces_pngSize;
} // namespace QRVImages
