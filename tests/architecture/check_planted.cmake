# Runs both checks over a planted tree (tests/architecture/planted/<case>:
# a src/ or tools/ with a few wrong includes, and maybe a docs/architecture.md
# of its own, else TABLE is read) and passes when they fail with exactly the
# findings of the tree's expected.txt, in order: arrows, then cycles. A check
# that prints a finding must fail, and one that fails must print one.
#
#   cmake -DCASE=<tree> -DTABLE=<table> -DWORK_DIR=<scratch> -P check_planted.cmake
cmake_minimum_required(VERSION 3.20)
foreach(variable IN ITEMS CASE TABLE WORK_DIR)
    if(NOT ${variable})
        message(FATAL_ERROR "${variable} is not set")
    endif()
endforeach()
if(EXISTS "${CASE}/docs/architecture.md")
    set(TABLE "${CASE}/docs/architecture.md")
endif()
file(MAKE_DIRECTORY "${WORK_DIR}")

set(all "")
foreach(check IN ITEMS arrows cycles)
    set(findings "${WORK_DIR}/${check}.txt")
    file(REMOVE "${findings}")
    # No circle is allowed in a planted tree.
    execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${CASE} -DTABLE=${TABLE} -DFINDINGS=${findings} -DKNOWN_CYCLES=
                            -P ${CMAKE_CURRENT_LIST_DIR}/check_${check}.cmake
                    RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
    set(found "")
    if(EXISTS "${findings}")
        file(READ "${findings}" found)
    endif()
    message("---- ${check}, exit status ${failed}:\n${output}")
    if(found AND NOT failed)
        message(FATAL_ERROR "the ${check} check printed findings and passed")
    elseif(failed AND NOT found)
        message(FATAL_ERROR "the ${check} check failed without a finding")
    endif()
    string(APPEND all "${found}")
endforeach()

file(READ "${CASE}/expected.txt" expected)
if(NOT all STREQUAL expected)
    message(FATAL_ERROR "the checks found:\n${all}\ninstead of:\n${expected}")
endif()
