# cmake -DRUNNER=<run-isolated.sh> -DSUITE=<test executable> -DCASES=<list>
#       -P check-test-cases.cmake
# Fails when the suite has a test function or data row that no entry of
# CASES runs: an entry "function" runs all of the function's rows, an entry
# "function:tag" that row alone.

execute_process(COMMAND ${RUNNER} ${SUITE} -datatags
                OUTPUT_VARIABLE listing
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${SUITE} -datatags failed (${result})")
endif()

string(REPLACE "\n" ";" lines "${listing}")
set(missing "")
foreach(line IN LISTS lines)
    # "<Class> <function>[ <tag>]"
    if(NOT line MATCHES "^[^ ]+ ([^ ]+)( (.*))?$")
        continue()
    endif()
    set(function "${CMAKE_MATCH_1}")
    set(tag "${CMAKE_MATCH_3}")
    if(function STREQUAL "initTestCase" OR function STREQUAL "cleanupTestCase")
        continue()
    endif()
    list(FIND CASES "${function}" whole)
    list(FIND CASES "${function}:${tag}" row)
    if(whole EQUAL -1 AND (tag STREQUAL "" OR row EQUAL -1))
        if(tag STREQUAL "")
            list(APPEND missing "${function}")
        else()
            list(APPEND missing "${function}:${tag}")
        endif()
    endif()
endforeach()

if(missing)
    string(REPLACE ";" "\n  " missing "${missing}")
    message(FATAL_ERROR "cases no test runs (add them to KELC_TEST_CASES):\n  ${missing}")
endif()
