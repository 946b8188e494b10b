# The framework for the Windows build: Debian's JUCE modules, copied into the build tree with the
# small patches of juce-patches/ applied (the installed package configuration points at the
# unpatched modules, so the modules are added here instead of through find_package). Debian's
# repack takes zlib and the image codecs from the system; for Windows they come from mingw-w64's
# zlib and from the codecs that scripts/windows builds from Debian's sources (QRV_WINDOWS_DEPS).
find_file(QRV_JUCE_CMAKE_UTILS JUCEUtils.cmake
          PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE} /usr/lib/x86_64-linux-gnu
          PATH_SUFFIXES cmake/JUCE-7.0.5 NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
get_filename_component(qrv_juce_cmake_dir ${QRV_JUCE_CMAKE_UTILS} DIRECTORY)
set(qrv_juce_source /usr/share/juce/modules)
set(qrv_juce_copy ${CMAKE_BINARY_DIR}/juce/modules)

# The copy is made again whenever the patches change.
file(GLOB qrv_juce_patches CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/juce-patches/*.patch)
list(SORT qrv_juce_patches)
set(qrv_juce_stamp_text "")
foreach(patch ${qrv_juce_patches})
    file(SHA256 ${patch} hash)
    string(APPEND qrv_juce_stamp_text "${patch} ${hash}\n")
endforeach()
set(qrv_juce_stamp ${CMAKE_BINARY_DIR}/juce/patched.stamp)
set(qrv_juce_old_stamp_text "-")
if(EXISTS ${qrv_juce_stamp})
    file(READ ${qrv_juce_stamp} qrv_juce_old_stamp_text)
endif()
if(NOT qrv_juce_old_stamp_text STREQUAL qrv_juce_stamp_text)
    file(REMOVE_RECURSE ${qrv_juce_copy})
    file(COPY ${qrv_juce_source}/ DESTINATION ${qrv_juce_copy})
    foreach(patch ${qrv_juce_patches})
        execute_process(COMMAND patch -p1 --forward --silent -i ${patch}
                        WORKING_DIRECTORY ${qrv_juce_copy} RESULT_VARIABLE failed)
        if(failed)
            message(FATAL_ERROR "The JUCE patch ${patch} does not apply to ${qrv_juce_source}")
        endif()
    endforeach()
    file(WRITE ${qrv_juce_stamp} "${qrv_juce_stamp_text}")
endif()

set(JUCE_MODULES_DIR ${qrv_juce_copy} CACHE INTERNAL "The path to JUCE modules")
include(${qrv_juce_cmake_dir}/JUCEModuleSupport.cmake)
include(${qrv_juce_cmake_dir}/JUCEUtils.cmake)

# juceaide runs on the build machine: the native one of the package.
find_program(QRV_JUCEAIDE juceaide PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/juce /usr/lib/x86_64-linux-gnu/juce
             NO_DEFAULT_PATH REQUIRED)
add_executable(juce::juceaide IMPORTED)
set_target_properties(juce::juceaide PROPERTIES IMPORTED_LOCATION ${QRV_JUCEAIDE})

foreach(module juce_audio_basics juce_audio_devices juce_audio_formats juce_audio_plugin_client
               juce_audio_processors juce_audio_utils juce_core juce_data_structures juce_events
               juce_graphics juce_gui_basics juce_gui_extra)
    juce_add_module(${qrv_juce_copy}/${module} ALIAS_NAMESPACE juce)
endforeach()

# The static archives, so that the plug-in needs no zlib1.dll or codec DLL beside it.
find_library(QRV_ZLIB_LIBRARY NAMES libz.a REQUIRED)
find_library(QRV_PNG_LIBRARY NAMES libpng16.a libpng.a REQUIRED)
find_library(QRV_JPEG_LIBRARY NAMES libjpeg.a REQUIRED)
find_path(QRV_ZLIB_INCLUDES zlib.h REQUIRED)
find_path(QRV_CODEC_INCLUDES png.h REQUIRED)
target_include_directories(juce_core SYSTEM INTERFACE ${QRV_ZLIB_INCLUDES})
target_link_libraries(juce_core INTERFACE ${QRV_ZLIB_LIBRARY})
target_include_directories(juce_graphics SYSTEM INTERFACE ${QRV_CODEC_INCLUDES})
target_link_libraries(juce_graphics INTERFACE ${QRV_PNG_LIBRARY} ${QRV_JPEG_LIBRARY} ${QRV_ZLIB_LIBRARY})
