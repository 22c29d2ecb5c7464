# What the architecture checks share: the Rooms table of
# docs/architecture.md read into lists, the includes of a file, and the
# findings, printed one a line (and written to FINDINGS when it is set) with
# the file and the include they are about.
#
# A room is a folder of src/ that the table has a row for ("api",
# "platform/sim"); a file belongs to the deepest room that holds it.

# Prints one finding, given in one or more pieces, and counts it.
function(finding)
    string(JOIN "" text ${ARGV})
    message("${text}")
    if(FINDINGS)
        file(APPEND "${FINDINGS}" "${text}\n")
    endif()
    get_property(count GLOBAL PROPERTY architecture_findings)
    if(NOT count)
        set(count 0)
    endif()
    math(EXPR count "${count} + 1")
    set_property(GLOBAL PROPERTY architecture_findings ${count})
endfunction()

# Fails when there was a finding, saying how many the check of `what` made.
function(finish what)
    get_property(count GLOBAL PROPERTY architecture_findings)
    if(count)
        message(FATAL_ERROR "${count} finding(s) of the check of ${what}")
    endif()
endfunction()

# `path` as the findings name it: relative to ROOT where it lies inside.
function(shown_path path out)
    file(RELATIVE_PATH relative "${ROOT}" "${path}")
    if(relative MATCHES "^\\.\\./")
        set(relative "${path}")
    endif()
    set(${out} "${relative}" PARENT_SCOPE)
endfunction()

# Reads the Rooms table of `table`: sets `rooms` to the rooms of its rows and
# `may_<room>` to what each row lists under "May include". The column holds
# backticked room names apart by commas, or "nothing of the library"; any
# other cell, a name that is no room, or a row that lists the scenario kit is
# a finding.
function(read_rooms_table table)
    shown_path("${table}" name)
    file(READ "${table}" text)
    # The prose holds what a CMake list would split or nest on.
    string(REPLACE ";" "," text "${text}")
    string(REPLACE "[" "(" text "${text}")
    string(REPLACE "]" ")" text "${text}")
    string(REPLACE "\n" ";" lines "${text}")
    set(inRooms FALSE)
    set(found "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^## ")
            if(line STREQUAL "## Rooms")
                set(inRooms TRUE)
            else()
                set(inRooms FALSE)
            endif()
            continue()
        endif()
        if(NOT inRooms OR NOT line MATCHES "^\\|" OR line MATCHES "^\\| Room \\|" OR line MATCHES "^\\|[-| :]+$")
            continue()
        endif()
        if(NOT line MATCHES "^\\| `src/([a-z0-9_/]+)/` \\| .* \\| ([^|]+) \\|[ \t]*$")
            finding("${name}: a row of the Rooms table that the check cannot read: ${line}")
            continue()
        endif()
        set(room "${CMAKE_MATCH_1}")
        string(STRIP "${CMAKE_MATCH_2}" cell)
        if(room IN_LIST found)
            finding("${name}: two rows for ${room}")
        endif()
        list(APPEND found "${room}")
        if(cell STREQUAL "nothing of the library")
            set(listed "")
        elseif(cell MATCHES "^`[a-z0-9_/]+`(, `[a-z0-9_/]+`)*$")
            string(REPLACE "`" "" listed "${cell}")
            string(REPLACE ", " ";" listed "${listed}")
        else()
            finding("${name}: the row of ${room} says \"${cell}\": name every room it may include, in backticks "
                    "and apart by commas, or write \"nothing of the library\"")
            set(listed "")
        endif()
        set(may_${room} "${listed}" PARENT_SCOPE)
        set(listed_${room} "${listed}")
    endforeach()
    if(NOT found)
        finding("${name}: no Rooms table")
    endif()
    foreach(room IN LISTS found)
        foreach(other IN LISTS listed_${room})
            if(NOT other IN_LIST found)
                finding("${name}: the row of ${room} lists ${other}, which has no row of its own")
            elseif(other STREQUAL "scenario" AND NOT room STREQUAL "scenario")
                finding("${name}: the row of ${room} lists scenario, which nothing of the library includes")
            endif()
        endforeach()
    endforeach()
    set(rooms "${found}" PARENT_SCOPE)
endfunction()

# Sets `out` to the deepest room of `rooms` that holds the folder `folder`
# (a path relative to src/), or to "" when none does.
function(room_of folder out)
    set(best "")
    foreach(room IN LISTS rooms)
        string(LENGTH "${room}" length)
        string(LENGTH "${best}" bestLength)
        if((folder STREQUAL room OR folder MATCHES "^${room}/") AND length GREATER bestLength)
            set(best "${room}")
        endif()
    endforeach()
    set(${out} "${best}" PARENT_SCOPE)
endfunction()

# Sets `out` to the includes of `file`, each as written, with its opening
# quote or angle bracket: `"routing/touch_routing.h`, `<vector`.
function(includes_of file out)
    file(READ "${file}" text)
    string(REGEX MATCHALL "\n[ \t]*#[ \t]*include[ \t]*[\"<][^\">\n]+" directives "\n${text}")
    set(found "")
    foreach(directive IN LISTS directives)
        string(REGEX REPLACE ".*include[ \t]*" "" directive "${directive}")
        list(APPEND found "${directive}")
    endforeach()
    set(${out} "${found}" PARENT_SCOPE)
endfunction()

# Sets `out` to the files of `folder` that the checks read, relative to ROOT.
function(sources_under folder out)
    file(GLOB_RECURSE found RELATIVE "${ROOT}" "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp"
         "${ROOT}/${folder}/*.c")
    list(SORT found)
    set(${out} "${found}" PARENT_SCOPE)
endfunction()
