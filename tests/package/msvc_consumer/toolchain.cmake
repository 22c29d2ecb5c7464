# clang for i686-pc-windows-msvc with lld-link: an MSVC-style compiler, as
# far as CMake and the qxtouch package can tell, without an MSVC installation.
# There is no MSVC C runtime or Windows SDK here, so compiler checks stop at a
# static library, nothing is linked by default, and programs bring their own
# entry point.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
find_program(CMAKE_C_COMPILER NAMES clang clang-14 REQUIRED)
set(CMAKE_C_COMPILER_TARGET i686-pc-windows-msvc)
find_program(CMAKE_AR NAMES llvm-ar llvm-ar-14 REQUIRED)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_C_FLAGS_INIT "-ffreestanding")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld -nostdlib")
set(CMAKE_C_STANDARD_LIBRARIES "" CACHE STRING "No MSVC runtime or SDK libraries here")
