# Our targets compile their sources in batches, each batch one unit that includes its files: a
# unit of ours spends most of its time on the headers it includes (the framework's above all, and
# the test library's), and the same inline code of theirs was compiled again in every unit; a batch
# reads and compiles them once. cmake/unity-batches.py picks the batches so that no two files whose
# file-local names could meet share one, and keeps apart what one file's macros could change in
# the files after it. The batches are picked again at every configure, so that a build from scratch
# always reads the sources as they are; -DQRV_UNITY_BUILD=OFF compiles every file on its own.
option(QRV_UNITY_BUILD "Compile our sources in batches (cmake/QRVUnity.cmake)" ON)
set(QRV_UNITY_BATCH_SIZE 8 CACHE STRING "Most sources in one batch")

find_package(Python3 REQUIRED COMPONENTS Interpreter)

# Sets out to what a target named name compiles for the given sources: the batch files written into
# the build folder (unity/<name>-N.cpp), and the sources that go alone. Without QRV_UNITY_BUILD,
# the sources themselves.
function(qrv_unity_sources out name)
    set(sources "")
    foreach(source ${ARGN})
        get_filename_component(source ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
        list(APPEND sources ${source})
    endforeach()
    if(NOT QRV_UNITY_BUILD OR NOT sources)
        set(${out} ${sources} PARENT_SCOPE)
        return()
    endif()
    execute_process(COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/unity-batches.py
                            --size ${QRV_UNITY_BATCH_SIZE} ${sources}
                    OUTPUT_VARIABLE lines RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "cmake/unity-batches.py failed for ${name}")
    endif()
    string(REPLACE ";" "|" lines "${lines}")
    string(REPLACE "\n" ";" lines "${lines}")
    set(result "")
    set(index 0)
    foreach(line ${lines})
        string(REPLACE "|" ";" files "${line}")
        list(LENGTH files count)
        if(count EQUAL 1)
            list(APPEND result ${files})
            continue()
        endif()
        # GCC warns of a class that derives from a file-local one (a test fixture in an anonymous
        # namespace) only where the class is in an included file, as every file of a batch is.
        string(CONCAT content "// Written by cmake/QRVUnity.cmake: one unit for the files below.\n"
                    "#if defined(__GNUC__) && !defined(__clang__)\n"
                    "#pragma GCC diagnostic ignored \"-Wsubobject-linkage\"\n"
                    "#endif\n")
        foreach(file ${files})
            string(APPEND content "#include \"${file}\"\n")
        endforeach()
        set(batch ${CMAKE_CURRENT_BINARY_DIR}/unity/${name}-${index}.cpp)
        # Rewritten only when it changes, so that a configure alone builds nothing again.
        set(before "")
        if(EXISTS ${batch})
            file(READ ${batch} before)
        endif()
        if(NOT before STREQUAL content)
            file(WRITE ${batch} "${content}")
        endif()
        list(APPEND result ${batch})
        math(EXPR index "${index} + 1")
    endforeach()
    set(${out} ${result} PARENT_SCOPE)
endfunction()
