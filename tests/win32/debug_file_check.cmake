# The DLL as it ships: no symbols and no debugging sections, but a
# .gnu_debuglink naming qxtouch.dll.debug, which lies beside it and holds the
# debugging information.
#
#   cmake -DOBJDUMP=... -DDLL=.../qxtouch.dll [-DGDB=...] -P debug_file_check.cmake
#
# With a gdb that reads PE files, the debugger must find a function's source
# line through the link: it checks the file's CRC, too.
cmake_minimum_required(VERSION 3.25)

foreach(variable OBJDUMP DLL)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "${variable} is not set")
    endif()
endforeach()

function(sections_of file result)
    execute_process(COMMAND ${OBJDUMP} -h ${file} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "objdump -h ${file} failed:\n${output}")
    endif()
    string(REGEX MATCHALL "\n +[0-9]+ +[.][^ \n]+" lines "${output}")
    set(names "")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^\n +[0-9]+ +" "" name "${line}")
        list(APPEND names ${name})
    endforeach()
    set(${result} ${names} PARENT_SCOPE)
endfunction()

sections_of(${DLL} shipped)
foreach(section IN LISTS shipped)
    if(section MATCHES "^[.](debug|zdebug)")
        message(FATAL_ERROR "${DLL} still has the debugging section ${section}")
    endif()
endforeach()
if(NOT ".gnu_debuglink" IN_LIST shipped)
    message(FATAL_ERROR "${DLL} has no .gnu_debuglink; its sections: ${shipped}")
endif()
if(NOT ".text" IN_LIST shipped OR NOT ".edata" IN_LIST shipped)
    message(FATAL_ERROR "${DLL} lost its code or its exports; its sections: ${shipped}")
endif()

execute_process(COMMAND ${OBJDUMP} -t ${DLL} OUTPUT_VARIABLE symbols ERROR_VARIABLE symbols)
if(symbols MATCHES "\\[ *[0-9]+\\]")
    message(FATAL_ERROR "${DLL} still has a symbol table")
endif()

execute_process(COMMAND ${OBJDUMP} -s -j .gnu_debuglink ${DLL} OUTPUT_VARIABLE link)
get_filename_component(name ${DLL} NAME)
# The dump gives an address and up to four groups of eight hex digits to a
# line; the section starts with the file's name and a NUL.
string(REGEX MATCHALL "\n [0-9a-f]+ [^\n]*" lines "${link}")
set(bytes "")
foreach(line IN LISTS lines)
    string(REGEX REPLACE "^\n [0-9a-f]+ " "" line "${line}")
    string(SUBSTRING "${line}" 0 35 line)
    string(REPLACE " " "" line "${line}")
    string(APPEND bytes "${line}")
endforeach()
string(HEX "${name}.debug" expected)
string(FIND "${bytes}" "${expected}00" at)
if(NOT at EQUAL 0)
    message(FATAL_ERROR "the .gnu_debuglink of ${DLL} does not name ${name}.debug:\n${link}")
endif()

if(NOT EXISTS ${DLL}.debug)
    message(FATAL_ERROR "no ${DLL}.debug beside the DLL")
endif()
sections_of(${DLL}.debug kept)
if(NOT ".debug_info" IN_LIST kept OR NOT ".debug_line" IN_LIST kept)
    message(FATAL_ERROR "${DLL}.debug holds no debugging information; its sections: ${kept}")
endif()
if(GDB)
    execute_process(COMMAND ${GDB} -nx -batch -ex "info line qxTouchGetVersion" ${DLL}
                    OUTPUT_VARIABLE found ERROR_VARIABLE found)
    if(NOT found MATCHES "src/api/exports\\.cpp")
        message(FATAL_ERROR "gdb finds no source line of qxTouchGetVersion through ${name}.debug:\n${found}")
    endif()
endif()
message(STATUS "${name}: ${shipped}; ${name}.debug: ${kept}")
