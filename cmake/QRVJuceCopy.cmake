# The framework's modules for every build, Linux and Windows: Debian's JUCE modules copied into
# the build tree with the small patches of juce-patches/ applied, so that a fault in framework code
# compiled into the bundle is mended without touching the installed package. Sets QRV_JUCE_MODULES
# to the copy; cmake/QRVJuce.cmake adds the module targets from it, and the engine reads its one
# header-only framework class from it too.
set(qrv_juce_source /usr/share/juce/modules)
set(qrv_juce_copy ${CMAKE_BINARY_DIR}/juce/modules)
set(qrv_juce_stamp ${CMAKE_BINARY_DIR}/juce/patched.stamp)
# Every file a patch has touched in this build folder, kept across patch changes (see below).
set(qrv_juce_touched_list ${CMAKE_BINARY_DIR}/juce/patched-files.txt)

file(GLOB qrv_juce_patches CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/juce-patches/*.patch)
list(SORT qrv_juce_patches)
# An edited patch configures the build again, as an added or removed one does.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${qrv_juce_patches})

# The copy is made again whenever the patches or the package change: Debian stamps every file of
# a package with the time of its build.
file(TIMESTAMP ${qrv_juce_source}/juce_core/juce_core.h qrv_juce_package_time UTC)
set(qrv_juce_stamp_text "package ${qrv_juce_source} ${qrv_juce_package_time}\n")
set(qrv_juce_touched "")
foreach(patch ${qrv_juce_patches})
    file(SHA256 ${patch} hash)
    string(APPEND qrv_juce_stamp_text "${patch} ${hash}\n")
    file(STRINGS ${patch} targets REGEX "^\\+\\+\\+ ")
    foreach(line ${targets})
        string(REGEX REPLACE "^\\+\\+\\+ [^/]*/([^\t\r ]+).*$" "\\1" path "${line}")
        list(APPEND qrv_juce_touched ${path})
    endforeach()
endforeach()

set(qrv_juce_old_stamp_text "-")
if(EXISTS ${qrv_juce_stamp})
    file(READ ${qrv_juce_stamp} qrv_juce_old_stamp_text)
endif()
if(NOT qrv_juce_old_stamp_text STREQUAL qrv_juce_stamp_text)
    if(EXISTS ${qrv_juce_touched_list})
        file(STRINGS ${qrv_juce_touched_list} qrv_juce_touched_before)
        list(APPEND qrv_juce_touched ${qrv_juce_touched_before})
    endif()
    list(REMOVE_DUPLICATES qrv_juce_touched)
    file(WRITE ${qrv_juce_touched_list} "")
    foreach(path ${qrv_juce_touched})
        file(APPEND ${qrv_juce_touched_list} "${path}\n")
    endforeach()

    file(REMOVE ${qrv_juce_stamp})
    file(REMOVE_RECURSE ${qrv_juce_copy})
    file(COPY ${qrv_juce_source}/ DESTINATION ${qrv_juce_copy})
    foreach(patch ${qrv_juce_patches})
        execute_process(COMMAND patch -p1 --forward --silent -i ${patch}
                        WORKING_DIRECTORY ${qrv_juce_copy} RESULT_VARIABLE failed)
        if(failed)
            message(FATAL_ERROR "The JUCE patch ${patch} does not apply to ${qrv_juce_source}")
        endif()
    endforeach()
    # The copy keeps the package's file times, older than any object file: a file that a patch
    # changed before and no longer changes would look up to date to the build tool. Every file a
    # patch has touched in this folder gets the present time, so whatever includes it is built again.
    foreach(path ${qrv_juce_touched})
        if(EXISTS ${qrv_juce_copy}/${path})
            file(TOUCH_NOCREATE ${qrv_juce_copy}/${path})
        endif()
    endforeach()
    file(WRITE ${qrv_juce_stamp} "${qrv_juce_stamp_text}")
endif()

set(QRV_JUCE_MODULES ${qrv_juce_copy} CACHE INTERNAL "The framework's modules: the patched copy")
set(JUCE_MODULES_DIR ${qrv_juce_copy} CACHE INTERNAL "The path to JUCE modules")
