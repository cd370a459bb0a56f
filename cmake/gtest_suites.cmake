# Run as a script after a test executable is linked: lists its tests and writes one CTest test
# per test suite (SUITE runs as `EXE --gtest_filter=SUITE.*`). One process per suite instead of
# one per test: on two cores the start-up of every sanitized process and fixture was a third of
# the suite's time. Inputs: EXE, OUT, LABEL, COST, TIMEOUT.
execute_process(COMMAND "${EXE}" --gtest_list_tests
                OUTPUT_VARIABLE listing RESULT_VARIABLE result ERROR_VARIABLE errors TIMEOUT 60)
if(NOT result EQUAL 0)
  file(REMOVE "${OUT}")
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${result}): ${errors}")
endif()

string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
foreach(line IN LISTS lines)
  # Suites start in the first column ("Suite." or "Prefix/Suite.  # TypeParam = ..."); tests
  # are indented below them.
  if(line MATCHES "^([^ #][^ ]*)\\.")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    set(n_${suite} 0)
  elseif(line MATCHES "^  [^ ]" AND DEFINED suite)
    math(EXPR n_${suite} "${n_${suite}} + 1")
  endif()
endforeach()

set(text "")
foreach(suite IN LISTS suites)
  # Quick suites cost what they hold; the slow lanes start first on a fresh build.
  set(cost ${n_${suite}})
  if(COST GREATER cost)
    set(cost ${COST})
  endif()
  string(APPEND text
    "add_test([=[${suite}]=] [=[${EXE}]=] [=[--gtest_filter=${suite}.*]=])\n"
    "set_tests_properties([=[${suite}]=] PROPERTIES LABELS ${LABEL} COST ${cost} "
    "TIMEOUT ${TIMEOUT} WORKING_DIRECTORY [=[${WORKDIR}]=])\n")
endforeach()
file(WRITE "${OUT}" "${text}")
