# clang for i686-pc-windows-msvc (or the target QXTOUCH_MSVC_TARGET names,
# x86_64-pc-windows-msvc for the 64-bit package) with lld-link: an MSVC-style
# compiler, as far as CMake and the qxtouch package can tell, without an MSVC
# installation.
# There is no MSVC C runtime or Windows SDK here, so compiler checks stop at a
# static library, nothing is linked by default, and programs bring their own
# entry point.
set(CMAKE_SYSTEM_NAME Windows)
set(QXTOUCH_MSVC_TARGET i686-pc-windows-msvc CACHE STRING "clang's target: i686- or x86_64-pc-windows-msvc")
# The compiler checks read this file again in projects of their own.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QXTOUCH_MSVC_TARGET)
if(QXTOUCH_MSVC_TARGET MATCHES "^x86_64")
    set(CMAKE_SYSTEM_PROCESSOR AMD64)
else()
    set(CMAKE_SYSTEM_PROCESSOR x86)
endif()
find_program(CMAKE_C_COMPILER NAMES clang clang-14 REQUIRED)
set(CMAKE_C_COMPILER_TARGET ${QXTOUCH_MSVC_TARGET})
find_program(CMAKE_AR NAMES llvm-ar llvm-ar-14 REQUIRED)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_C_FLAGS_INIT "-ffreestanding")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld -nostdlib")
set(CMAKE_C_STANDARD_LIBRARIES "" CACHE STRING "No MSVC runtime or SDK libraries here")
