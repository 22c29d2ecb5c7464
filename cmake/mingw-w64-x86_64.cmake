# Cross build of qxtouch.dll for 64-bit Windows with the mingw-w64 x86-64
# compilers of the posix thread model. Test programs run under wine64 through
# cmake/wine-run.sh, in a 64-bit prefix.
#
#   cmake -S . -B build/win64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake

set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(QXTOUCH_MINGW_TRIPLE x86_64-w64-mingw32)
set(QXTOUCH_WINE_ARCH win64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
