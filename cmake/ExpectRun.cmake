# Runs a program and checks both its exit status and its output (CTest's own output checks ignore the status).
#   cmake -DPROGRAM=path [-DARGUMENTS=a;b] [-DSTATUS=0] [-DEXPECT=regex;regex] [-DREFUSE=regex] [-DRUN_TIMEOUT=s]
#         -P ExpectRun.cmake
# Every EXPECT expression must match the output (standard output and error together); REFUSE must not.
if(NOT DEFINED STATUS)
    set(STATUS 0)
endif()
if(NOT DEFINED RUN_TIMEOUT)
    set(RUN_TIMEOUT 170)
endif()
execute_process(COMMAND ${PROGRAM} ${ARGUMENTS} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output
                TIMEOUT ${RUN_TIMEOUT})
message("${output}")
if(NOT "${status}" STREQUAL "${STATUS}")
    message(FATAL_ERROR "${PROGRAM} ended with status ${status}, expected ${STATUS}")
endif()
foreach(expression IN LISTS EXPECT)
    if(NOT output MATCHES "${expression}")
        message(FATAL_ERROR "The output does not match: ${expression}")
    endif()
endforeach()
if(DEFINED REFUSE AND output MATCHES "${REFUSE}")
    message(FATAL_ERROR "The output matches what it must not: ${REFUSE}")
endif()
