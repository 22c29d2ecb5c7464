# Which requests the installed qxtouchConfigVersion.cmake accepts, asked the
# way find_package asks it.
#
#   cmake -DPACKAGE_DIR=<prefix>/lib/cmake/qxtouch -DPOINTER_SIZE=4|8 -P version_test.cmake
#
# POINTER_SIZE is the DLL's (4 for the 32-bit one, 8 for the 64-bit one); a
# consumer of the other is turned away.
if(POINTER_SIZE EQUAL 8)
    set(other 4)
else()
    set(POINTER_SIZE 4)
    set(other 8)
endif()

# request, pointer size of the consumer, compatible, exact, unsuitable; "-"
# where find_package does not look (an unsuitable package is turned away
# whatever else the file says). Before 1.0 a request for 0 means 0.0.
set(cases
    "0.14|${POINTER_SIZE}|TRUE|TRUE|FALSE"
    "0.14.0|${POINTER_SIZE}|TRUE|FALSE|FALSE"
    "0.13|${POINTER_SIZE}|FALSE|FALSE|FALSE"
    "0.15|${POINTER_SIZE}|FALSE|FALSE|FALSE"
    "0|${POINTER_SIZE}|FALSE|FALSE|FALSE"
    "1.0|${POINTER_SIZE}|FALSE|FALSE|FALSE"
    "0.14|${other}|-|-|TRUE"
)
set(failures 0)
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 request)
    list(GET fields 1 pointer_size)
    list(GET fields 2 want_compatible)
    list(GET fields 3 want_exact)
    list(GET fields 4 want_unsuitable)

    unset(PACKAGE_VERSION_COMPATIBLE)
    unset(PACKAGE_VERSION_EXACT)
    unset(PACKAGE_VERSION_UNSUITABLE)
    set(PACKAGE_FIND_VERSION ${request})
    string(REPLACE "." ";" parts "${request}")
    list(LENGTH parts count)
    list(APPEND parts 0 0)
    list(GET parts 0 PACKAGE_FIND_VERSION_MAJOR)
    list(GET parts 1 PACKAGE_FIND_VERSION_MINOR)
    list(GET parts 2 PACKAGE_FIND_VERSION_PATCH)
    set(PACKAGE_FIND_VERSION_COUNT ${count})
    set(CMAKE_SIZEOF_VOID_P ${pointer_size})
    include(${PACKAGE_DIR}/qxtouchConfigVersion.cmake)

    foreach(result COMPATIBLE EXACT UNSUITABLE)
        string(TOLOWER "want_${result}" want_var)
        set(got FALSE)
        if(PACKAGE_VERSION_${result})
            set(got TRUE)
        endif()
        if(NOT ${want_var} STREQUAL "-" AND NOT got STREQUAL ${want_var})
            message(SEND_ERROR "request ${request} from a ${pointer_size}-byte-pointer consumer: "
                               "${result} is ${got}, expected ${${want_var}}")
            math(EXPR failures "${failures} + 1")
        endif()
    endforeach()
    if(pointer_size EQUAL POINTER_SIZE AND NOT PACKAGE_VERSION STREQUAL "0.14")
        message(SEND_ERROR "PACKAGE_VERSION is ${PACKAGE_VERSION}, expected 0.14")
        math(EXPR failures "${failures} + 1")
    endif()
endforeach()
list(LENGTH cases count)
if(failures EQUAL 0)
    message(STATUS "version: ${count} requests answered as expected")
endif()
