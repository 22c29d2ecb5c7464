# What the DLL's link took in, from the linker's map: none of the C++
# runtime's locale or stream machinery (facets, iostreams, string streams),
# which would make up most of the DLL, none of winpthread's thread records,
# nothing that only the tools use, and a size within budget.
#
#   cmake -DMAP=qxtouch.map -DDLL=qxtouch.dll -DBUDGET=bytes -P link_map_check.cmake
cmake_minimum_required(VERSION 3.25)

foreach(variable MAP DLL BUDGET)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "${variable} is not set")
    endif()
endforeach()
if(NOT EXISTS ${MAP})
    message(FATAL_ERROR "no link map at ${MAP}")
endif()

file(STRINGS ${MAP} members REGEX "libstdc\\+\\+\\.a\\([^)]+\\)")
set(runtime_members "")
foreach(line IN LISTS members)
    string(REGEX MATCHALL "libstdc\\+\\+\\.a\\([^)]+\\)" found "${line}")
    list(APPEND runtime_members ${found})
endforeach()
list(REMOVE_DUPLICATES runtime_members)
list(LENGTH runtime_members count)
if(count EQUAL 0)
    message(FATAL_ERROR "the map names no member of libstdc++.a: not a map of the DLL's link")
endif()

set(machinery "locale|ios|stream|ctype|codecvt|facet|monetary|numeric_members|time_members|messages|collate")
set(unwanted "")
foreach(member IN LISTS runtime_members)
    if(member MATCHES "\\((.*[-_]|)(${machinery})")
        list(APPEND unwanted ${member})
    endif()
endforeach()
# The same by symbol, in case a member of another name brings them:
# std::locale, std::ios_base and the stream buffers.
file(STRINGS ${MAP} symbols REGEX "_ZNSt6locale|_ZNSt8ios_base|_ZNSt15basic_streambuf|std::locale|std::ios_base")
list(APPEND unwanted ${symbols})
if(unwanted)
    list(JOIN unwanted "\n  " text)
    message(FATAL_ERROR "the DLL links in locale or stream machinery:\n  ${text}")
endif()

# Nor winpthread's threads: its thread.o makes a record of each thread that
# calls it and keeps the loading thread's (a thread handle and an event) after
# FreeLibrary. The DLL's own pthread_once and keys stand in for the runtime's
# calls; only winpthread's mutexes may come along.
file(STRINGS ${MAP} thread_records REGEX "libwinpthread_la-thread\\.o")
if(thread_records)
    list(GET thread_records 0 first)
    message(FATAL_ERROR "the DLL links in winpthread's thread records:\n  ${first}")
endif()

# Nor what only tools, tests and benchmarks use: the DLL's core is built
# without the classification and input-pass observers and the classifier's
# reasoning, and its backend without the console and file services (the
# seam's functions and the system calls they import). The map must still
# hold the classifier itself, or it proves nothing.
file(STRINGS ${MAP} classifier REGEX "classifyStroke\\(")
if(NOT classifier)
    message(FATAL_ERROR "the map names no classifyStroke: not a map of the DLL's link")
endif()
set(tool_only "Observer|observeClassification|observeInputPasses|observeReports|classificationObserver|inputPassObserver|reportObserver"
              "|Reasoning"
              "|setConsoleCtrlHandler|consoleTrampoline|_imp__SetConsoleCtrlHandler@"
              "|os::createFileA|os::createFileW|os::writeFile|os::flushFileBuffers|_ZN2os11createFileA|_ZN2os11createFileW|_ZN2os9writeFile"
              "|_ZN2os16flushFileBuffers|_imp__CreateFileA@|_imp__CreateFileW@|_imp__WriteFile@|_imp__FlushFileBuffers@")
string(JOIN "" tool_only ${tool_only})
file(STRINGS ${MAP} tool_symbols REGEX "${tool_only}")
if(tool_symbols)
    list(REMOVE_DUPLICATES tool_symbols)
    list(JOIN tool_symbols "\n  " text)
    message(FATAL_ERROR "the DLL links in what only the tools use:\n  ${text}")
endif()

file(SIZE ${DLL} size)
if(size GREATER BUDGET)
    message(FATAL_ERROR "${DLL} is ${size} bytes, more than its budget of ${BUDGET}")
endif()
message(STATUS "${count} members of libstdc++.a, none of locales or streams, no winpthread thread.o, nothing "
               "only the tools use; ${size} bytes of at most ${BUDGET}")
