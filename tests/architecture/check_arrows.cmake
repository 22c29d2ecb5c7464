# Every #include of src/ and tools/ against the "May include" column of the
# Rooms table in docs/architecture.md:
#
# - a file of src/ includes headers of its own room and of the rooms its row
#   lists; a file in a folder that has no row, or an include of one, is a
#   finding;
# - a tool includes headers of every room of the table, of tools/common/ and
#   of its own folder, and never of tests/;
# - an include without a folder is qxtouch.h, a standard or system header, or
#   a file beside the one that includes it, and no include climbs out with "..".
#
#   cmake -DROOT=<project> [-DTABLE=<table>] [-DFINDINGS=<file>] -P check_arrows.cmake
#
# Prints every include that the table does not allow, naming the file and the
# include, and fails when there is one.
if(NOT ROOT)
    message(FATAL_ERROR "ROOT is not set")
endif()
if(NOT TABLE)
    set(TABLE "${ROOT}/docs/architecture.md")
endif()
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/architecture_rules.cmake)

read_rooms_table("${TABLE}")
file(GLOB toolFolders RELATIVE "${ROOT}/tools" "${ROOT}/tools/*")

function(check_includes file)
    get_filename_component(folder "${file}" DIRECTORY)
    string(REGEX MATCH "^[a-z]+" area "${file}")
    string(REGEX REPLACE "^${area}/?" "" inside "${folder}")
    string(REGEX REPLACE "/.*" "" top "${inside}")
    if(NOT top)
        set(top "${area}/")
    endif()
    if(area STREQUAL "src")
        room_of("${inside}" here)
        if(NOT here)
            finding("${file}: ${top} is no room of the Rooms table")
            return()
        endif()
    else()
        set(tool "${top}")
    endif()
    includes_of("${ROOT}/${file}" includes)
    foreach(include IN LISTS includes)
        string(SUBSTRING "${include}" 0 1 open)
        string(SUBSTRING "${include}" 1 -1 path)
        if(open STREQUAL "<")
            set(written "<${path}>")
        else()
            set(written "\"${path}\"")
        endif()
        if(path MATCHES "(^|/)\\.\\.(/|$)")
            finding("${file} includes ${written}, which climbs out with ..")
            continue()
        endif()
        if(NOT path MATCHES "/")
            if(NOT open STREQUAL "<" AND NOT path STREQUAL "qxtouch.h" AND NOT EXISTS "${ROOT}/${folder}/${path}")
                finding("${file} includes ${written}, which is no file beside it")
            endif()
            continue()
        endif()
        get_filename_component(includedFolder "${path}" DIRECTORY)
        string(REGEX REPLACE "/.*" "" includedTop "${path}")
        room_of("${includedFolder}" there)
        if(open STREQUAL "<" AND NOT there AND NOT includedTop IN_LIST toolFolders AND NOT includedTop STREQUAL "tests")
            continue()  # a system or third-party header
        endif()
        if(area STREQUAL "src")
            if(NOT there)
                finding("${file} includes ${written}: ${includedTop} is no room of the Rooms table")
            elseif(NOT there STREQUAL here AND NOT there IN_LIST may_${here})
                finding("${file} includes ${written}: ${here} may not include ${there}")
            endif()
        elseif(includedTop STREQUAL "tests")
            finding("${file} includes ${written}: a tool never includes tests/")
        elseif(NOT there AND NOT includedTop STREQUAL "common" AND NOT includedTop STREQUAL tool)
            finding("${file} includes ${written}: a tool includes the rooms of src/, tools/common/ and its own "
                    "folder, not ${includedTop}/")
        endif()
    endforeach()
endfunction()

sources_under(src sources)
sources_under(tools toolSources)
foreach(file IN LISTS sources toolSources)
    check_includes("${file}")
endforeach()
finish("the includes against the Rooms table of docs/architecture.md")
