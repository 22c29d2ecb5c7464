# What the two Windows toolchains share, the cross build with the mingw-w64
# compilers of the posix thread model (std::thread, std::mutex and friends need
# it). Included by mingw-w64-i686.cmake and mingw-w64-x86_64.cmake, which set
# CMAKE_SYSTEM_PROCESSOR, QXTOUCH_MINGW_TRIPLE (the compilers' prefix) and
# QXTOUCH_WINE_ARCH (the arch of the Wine prefix the tests run in) first.

set(CMAKE_SYSTEM_NAME Windows)
find_program(CMAKE_C_COMPILER NAMES ${QXTOUCH_MINGW_TRIPLE}-gcc-posix REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${QXTOUCH_MINGW_TRIPLE}-g++-posix REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${QXTOUCH_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QXTOUCH_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# A project built with this file names where its Windows packages lie the
# usual way, with CMAKE_PREFIX_PATH (the variable or the environment's). Those
# directories become roots too, so that find_package looks inside them rather
# than only below the sysroot; the build machine's own prefixes (/usr, with
# its GoogleTest and the rest of its Linux packages) stay out of every search.
set(qxtouch_prefixes ${CMAKE_PREFIX_PATH})
if(DEFINED ENV{CMAKE_PREFIX_PATH})
    string(REPLACE ":" ";" qxtouch_environment_prefixes "$ENV{CMAKE_PREFIX_PATH}")
    list(APPEND qxtouch_prefixes ${qxtouch_environment_prefixes})
endif()
foreach(qxtouch_prefix IN LISTS qxtouch_prefixes)
    if(IS_ABSOLUTE "${qxtouch_prefix}")
        list(APPEND CMAKE_FIND_ROOT_PATH "${qxtouch_prefix}")
    endif()
endforeach()
list(REMOVE_DUPLICATES CMAKE_FIND_ROOT_PATH)

# The DLL and every test program must run on a bare Windows: libgcc,
# libstdc++ and winpthread are linked in rather than imported from the MinGW
# runtime DLLs.
set(QXTOUCH_STATIC_RUNTIME "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${QXTOUCH_STATIC_RUNTIME}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${QXTOUCH_STATIC_RUNTIME}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${QXTOUCH_STATIC_RUNTIME}")

# ctest runs the Windows programs under Wine, in a prefix private to this
# build tree and of the toolchain's arch.
set(CMAKE_CROSSCOMPILING_EMULATOR
    "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh;--arch;${QXTOUCH_WINE_ARCH};--prefix;${CMAKE_BINARY_DIR}/wine")
