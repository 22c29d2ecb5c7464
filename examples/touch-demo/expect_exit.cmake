# Runs COMMAND (its words separated by |) and checks that it exits with
# EXPECTED_STATUS and that its output holds the line EXPECTED_OUTPUT.
#   cmake -DCOMMAND=a|b -DEXPECTED_STATUS=2 -DEXPECTED_OUTPUT=text -P expect_exit.cmake
string(REPLACE "|" ";" command "${COMMAND}")
execute_process(COMMAND ${command} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output
                TIMEOUT 100)
# Wine ends console lines in CR LF.
string(REPLACE "\r" "" output "${output}")
message("${output}")
if(NOT status STREQUAL "${EXPECTED_STATUS}")
    message(FATAL_ERROR "exit status ${status}, expected ${EXPECTED_STATUS}")
endif()
string(FIND "${output}" "${EXPECTED_OUTPUT}\n" found)
if(found EQUAL -1)
    message(FATAL_ERROR "no line \"${EXPECTED_OUTPUT}\" in the output")
endif()
