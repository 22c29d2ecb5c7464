# Cross build of qxtouch.dll for 32-bit Windows with the mingw-w64 i686
# compilers of the posix thread model (std::thread, std::mutex and friends need
# it). Test programs run under Wine through cmake/wine-run.sh, in a 32-bit
# prefix.
#
#   cmake -S . -B build/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake

set(CMAKE_SYSTEM_PROCESSOR x86)
set(QXTOUCH_MINGW_TRIPLE i686-w64-mingw32)
set(QXTOUCH_WINE_ARCH win32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
