# The folders of src/ include one another one way only, as
# docs/architecture.md draws them: a file includes headers of its own folder
# and of folders below it, never of one above.
#
#   cmake -DSOURCE_DIR=<project>/src -P check_arrows.cmake
#
# Prints every include that runs back up and fails when there is one.
if(NOT SOURCE_DIR)
    message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

# Top to bottom. The scenario kit serves tests, tools and benchmarks and may
# take anything; the platform's backends take only the platform.
set(order scenario api input pipeline devices families transform routing clients core recording support platform)

function(folder_of path out)
    string(REGEX REPLACE "/.*" "" folder "${path}")
    set(${out} ${folder} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
set(back 0)
foreach(source IN LISTS sources)
    folder_of(${source} here)
    list(FIND order ${here} hereRank)
    file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^#include \"[a-z_]+/")
    foreach(line IN LISTS includes)
        string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
        folder_of(${header} there)
        list(FIND order ${there} thereRank)
        if(there STREQUAL here)
            continue()
        endif()
        if(hereRank EQUAL -1 OR thereRank EQUAL -1)
            message(SEND_ERROR "${source}: folder ${here} or ${there} is not in the order of folders")
            continue()
        else()
            set(floor ${hereRank})
        endif()
        if(NOT thereRank GREATER floor)
            message("back up: ${source} includes ${header}")
            math(EXPR back "${back} + 1")
        endif()
    endforeach()
endforeach()
if(back GREATER 0)
    message(FATAL_ERROR "${back} include(s) run back up the folders (docs/architecture.md)")
endif()
