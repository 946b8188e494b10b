/*
 * Each function hands one embedded PNG's bytes and size to the framework's image cache. The cache
 * decodes the bytes on the first request and returns the cached image afterwards, so repeated
 * calls share one decoded picture while the cache holds it.
 */
#include "CBuiltInImages.h"

#include "QRVImages.h"

namespace CBuiltInImages
{
juce::Image background()
{
    return juce::ImageCache::getFromMemory(QRVImages::defaultBackgroundPng,
                                           QRVImages::defaultBackgroundPngSize);
}

juce::Image vuFilmstrip()
{
    return juce::ImageCache::getFromMemory(QRVImages::vuFilmstripPng, QRVImages::vuFilmstripPngSize);
}

juce::Image meterBar()
{
    return juce::ImageCache::getFromMemory(QRVImages::meterBarPng, QRVImages::meterBarPngSize);
}

juce::Image faderThumb()
{
    return juce::ImageCache::getFromMemory(QRVImages::faderThumbPng, QRVImages::faderThumbPngSize);
}

juce::Image buttonFaces()
{
    return juce::ImageCache::getFromMemory(QRVImages::buttonFacesPng, QRVImages::buttonFacesPngSize);
}
} // namespace CBuiltInImages
