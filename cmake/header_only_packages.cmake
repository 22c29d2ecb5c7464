# nlohmann-json and CLI11, the header-only libraries of the tools and the
# recording code, for both builds.
#
# The host build takes them from their CMake packages. The cross build has no
# packages of its own for them, and adding the host's /usr/include to its
# search path would put glibc's headers in front of mingw-w64's; so each
# library's own folder is linked, alone, into a directory of the build tree,
# and that directory is what the cross compiler searches. The headers are
# plain C++17 and depend on nothing but the standard library.
if(NOT WIN32)
    find_package(nlohmann_json 3 REQUIRED)
    find_package(CLI11 CONFIG REQUIRED)
    return()
endif()

function(qxtouch_cross_header_library target folder header)
    find_path(QXTOUCH_${target}_ROOT ${folder}/${header} PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    if(NOT QXTOUCH_${target}_ROOT)
        message(FATAL_ERROR "${folder}/${header} not found in /usr/include: install its Debian package")
    endif()
    set(only ${PROJECT_BINARY_DIR}/header-only/${folder})
    file(MAKE_DIRECTORY ${only})
    file(CREATE_LINK ${QXTOUCH_${target}_ROOT}/${folder} ${only}/${folder} SYMBOLIC)
    add_library(${target} INTERFACE IMPORTED GLOBAL)
    # As system headers: their own warnings are not the project's.
    set_target_properties(${target} PROPERTIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${only}
                                               INTERFACE_INCLUDE_DIRECTORIES ${only})
endfunction()

if(NOT TARGET nlohmann_json::nlohmann_json)
    qxtouch_cross_header_library(nlohmann_json::nlohmann_json nlohmann json.hpp)
    qxtouch_cross_header_library(CLI11::CLI11 CLI CLI.hpp)
endif()
