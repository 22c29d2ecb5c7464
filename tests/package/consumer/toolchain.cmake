# The project's cross toolchain, with the installed package's prefix added to
# the roots that find_package may search: a cross toolchain looks for packages
# only under its roots (the MinGW sysroot), wherever CMAKE_PREFIX_PATH points.
include(${CMAKE_CURRENT_LIST_DIR}/../../../cmake/mingw-w64-i686.cmake)
if(QXTOUCH_PREFIX)
    list(APPEND CMAKE_FIND_ROOT_PATH ${QXTOUCH_PREFIX})
endif()
