# What the Windows build adds to the framework (cmake/QRVJuce.cmake). Debian's repack takes zlib
# and the image codecs from the system; for Windows they come from mingw-w64's zlib and from the
# codecs that scripts/windows builds from Debian's sources (QRV_WINDOWS_DEPS), as static archives,
# so that the plug-in needs no zlib1.dll or codec DLL beside it.
find_library(QRV_ZLIB_LIBRARY NAMES libz.a REQUIRED)
find_library(QRV_PNG_LIBRARY NAMES libpng16.a libpng.a REQUIRED)
find_library(QRV_JPEG_LIBRARY NAMES libjpeg.a REQUIRED)
find_path(QRV_ZLIB_INCLUDES zlib.h REQUIRED)
find_path(QRV_CODEC_INCLUDES png.h REQUIRED)
target_include_directories(juce_core SYSTEM INTERFACE ${QRV_ZLIB_INCLUDES})
target_link_libraries(juce_core INTERFACE ${QRV_ZLIB_LIBRARY})
target_include_directories(juce_graphics SYSTEM INTERFACE ${QRV_CODEC_INCLUDES})
target_link_libraries(juce_graphics INTERFACE ${QRV_PNG_LIBRARY} ${QRV_JPEG_LIBRARY} ${QRV_ZLIB_LIBRARY})
