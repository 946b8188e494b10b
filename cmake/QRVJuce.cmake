# The framework's CMake functions and module targets, from the patched copy of the modules that
# cmake/QRVJuceCopy.cmake made (QRV_JUCE_MODULES), for the Linux and the Windows build alike. The
# installed package's configuration would add the unpatched modules, so it is not used; only its
# CMake helpers and its juceaide, which runs on the build machine.
find_file(QRV_JUCE_CMAKE_UTILS JUCEUtils.cmake
          PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE} /usr/lib/x86_64-linux-gnu
          PATH_SUFFIXES cmake/JUCE-7.0.5 NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
get_filename_component(qrv_juce_cmake_dir ${QRV_JUCE_CMAKE_UTILS} DIRECTORY)
include(${qrv_juce_cmake_dir}/JUCEModuleSupport.cmake)
include(${qrv_juce_cmake_dir}/JUCEUtils.cmake)

find_program(QRV_JUCEAIDE juceaide PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/juce /usr/lib/x86_64-linux-gnu/juce
             NO_DEFAULT_PATH REQUIRED)
add_executable(juce::juceaide IMPORTED)
set_target_properties(juce::juceaide PROPERTIES IMPORTED_LOCATION ${QRV_JUCEAIDE})

foreach(module juce_audio_basics juce_audio_devices juce_audio_formats juce_audio_plugin_client
               juce_audio_processors juce_audio_utils juce_core juce_data_structures juce_events
               juce_graphics juce_gui_basics juce_gui_extra)
    juce_add_module(${QRV_JUCE_MODULES}/${module} ALIAS_NAMESPACE juce)
endforeach()
