# What `cmake --install` puts into a prefix for the Windows build: the DLL,
# both import libraries, the header, a CMake package and a pkg-config file,
# the integrator's documents and the example registry entries.
# Every path written into the package files is relative to the files
# themselves, so the tree works wherever it is unpacked.

# A cross build's files are for another system: unless told otherwise they go
# into the build tree, not into this machine's /usr/local.
if(CMAKE_CROSSCOMPILING AND CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
    set(CMAKE_INSTALL_PREFIX ${PROJECT_BINARY_DIR}/install CACHE PATH "Install path prefix" FORCE)
endif()
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(QXTOUCH_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/qxtouch)
install(TARGETS qxtouch
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
get_target_property(qxtouch_msvc_import_library qxtouch QXTOUCH_MSVC_IMPORT_LIBRARY)
install(FILES ${qxtouch_msvc_import_library} DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/qxtouch.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# The imported target is written by hand rather than exported: an MSVC-style
# consumer must get qxtouch.lib where a MinGW one gets libqxtouch.dll.a, and an
# exported target knows only the one its own linker made.
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/qxtouchConfig.cmake.in
    ${PROJECT_BINARY_DIR}/package/qxtouchConfig.cmake
    INSTALL_DESTINATION ${QXTOUCH_INSTALL_CMAKEDIR}
    PATH_VARS CMAKE_INSTALL_BINDIR CMAKE_INSTALL_LIBDIR CMAKE_INSTALL_INCLUDEDIR)
# Before 1.0 a new minor version may change the interface, so only 0.14.x
# satisfies a request for 0.14. The file also turns away a consumer of the
# other pointer width: a process loads only a DLL of its own.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/qxtouchConfigVersion.cmake
    VERSION ${PROJECT_VERSION}
    COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/package/qxtouchConfig.cmake
              ${PROJECT_BINARY_DIR}/package/qxtouchConfigVersion.cmake
        DESTINATION ${QXTOUCH_INSTALL_CMAKEDIR})

# pkg-config finds the prefix from where the .pc file lies (${pcfiledir}).
file(RELATIVE_PATH QXTOUCH_PC_PREFIX_FROM_PCFILEDIR /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" QXTOUCH_PC_PREFIX_FROM_PCFILEDIR "${QXTOUCH_PC_PREFIX_FROM_PCFILEDIR}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/qxtouch.pc.in ${PROJECT_BINARY_DIR}/package/qxtouch.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/package/qxtouch.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(FILES ${PROJECT_SOURCE_DIR}/packaging/README-windows.md DESTINATION ${CMAKE_INSTALL_DOCDIR}
        RENAME README.md)
# What an integrator needs beside the programs: how to configure and calibrate
# a panel, capture a desktop and read a recording and the replay's output, and
# the registry entries of the common setups, ready to import.
install(FILES ${PROJECT_SOURCE_DIR}/docs/configuration.md
              ${PROJECT_SOURCE_DIR}/docs/calibration.md
              ${PROJECT_SOURCE_DIR}/docs/capture.md
              ${PROJECT_SOURCE_DIR}/docs/recording-format.md
              ${PROJECT_SOURCE_DIR}/docs/replay-output.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/configuration/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/configuration
        FILES_MATCHING PATTERN "*.reg")
if(EXISTS ${PROJECT_SOURCE_DIR}/LICENSE)
    install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
