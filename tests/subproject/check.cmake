# Configures tests/subproject twice, as an application would take qxtouch in
# with add_subdirectory: once naming no output folders, once with its own
# CMAKE_RUNTIME_OUTPUT_DIRECTORY. Each time qxtouch must bring the library
# alone (no tests, tools, benchmarks or fuzzers), and the library file must
# go to bin/ of qxtouch's folder or to the folder the application named.
#
#   cmake -DQXTOUCH_SOURCE_DIR=... -DWORK_DIR=... -DLIBRARY_NAME=qxtouch.dll
#         [-DTOOLCHAIN_FILE=... | -DC_COMPILER=... -DCXX_COMPILER=...] -P check.cmake

cmake_minimum_required(VERSION 3.25)

foreach(variable QXTOUCH_SOURCE_DIR WORK_DIR LIBRARY_NAME)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "${variable} is not set")
    endif()
endforeach()

set(library_targets qxtouch qxtouch_core qxtouch_tool_core qxtouch_warnings qxtouch_os_sim qxtouch_os_win32 qxtouch_static qxtouch_msvc_import_library
                    qxtouch_win32_definitions qxtouch_win32_dll_runtime)

function(check_case name expected_directory)
    set(binary ${WORK_DIR}/${name})
    file(REMOVE_RECURSE ${binary})
    set(arguments -S ${CMAKE_CURRENT_LIST_DIR} -B ${binary} -DQXTOUCH_SOURCE_DIR=${QXTOUCH_SOURCE_DIR} ${ARGN})
    if(TOOLCHAIN_FILE)
        list(APPEND arguments -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE})
    else()
        list(APPEND arguments -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER})
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} ${arguments} RESULT_VARIABLE result OUTPUT_VARIABLE output
                    ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${name}: configuring the application failed:\n${output}")
    endif()
    file(STRINGS ${binary}/qxtouch-subproject.txt lines)
    foreach(line IN LISTS lines)
        string(REGEX MATCH "^([a-z]+)=(.*)$" ignored "${line}")
        set(${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
    endforeach()
    if(NOT tests STREQUAL "")
        message(FATAL_ERROR "${name}: qxtouch added tests to the application: ${tests}")
    endif()
    foreach(target IN LISTS targets)
        if(NOT target IN_LIST library_targets)
            message(FATAL_ERROR "${name}: qxtouch added ${target}, which is not part of the library")
        endif()
    endforeach()
    if(expected_directory AND NOT library STREQUAL "${expected_directory}/${LIBRARY_NAME}")
        message(FATAL_ERROR "${name}: the library goes to ${library}, not to ${expected_directory}/${LIBRARY_NAME}")
    endif()
    message(STATUS "${name}: targets ${targets}; library ${library}")
endfunction()

if(LIBRARY_NAME STREQUAL "qxtouch.dll")
    check_case(default ${WORK_DIR}/default/qxtouch/bin)
    check_case(own-folder ${WORK_DIR}/own-folder/programs
               -DCMAKE_RUNTIME_OUTPUT_DIRECTORY=${WORK_DIR}/own-folder/programs)
else()
    # The host library is a static library: only what comes with it counts.
    check_case(default "")
endif()
