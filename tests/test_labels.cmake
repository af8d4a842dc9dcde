# Writes LABELS for each test of the gtest binary by the folder of its source file, so that
# `ctest -L unit` runs the quick set and `-L flow`, `-L terminal`, `-L crash`, `-L slow` the
# others:
#   tests/terminal/                   terminal  (the built program in tmux, xterm, a pty)
#   tests/soak/                       slow      (long runs of random keys)
#   crash_test, power_cut_test,       crash     (kills and power cuts at chosen writes)
#   crash_recording_test
#   tests/flows/                      flow      (the program driven from the main menu)
#   the rest                          unit
# Run after each link of the test binary:
#   cmake -DTEST_BINARY=... -DOUTPUT=... -P tests/test_labels.cmake
execute_process(COMMAND ${TEST_BINARY} --gtest_list_tests --gtest_output=json:${OUTPUT}.json
                OUTPUT_QUIET RESULT_VARIABLE listed)
if(NOT listed EQUAL 0)
  message(FATAL_ERROR "${TEST_BINARY} --gtest_list_tests failed: ${listed}")
endif()
file(READ ${OUTPUT}.json json)
file(REMOVE ${OUTPUT}.json)

set(text "# The label of each test by its suite and name, without its parameter.\n")
string(JSON suites GET "${json}" testsuites)
string(JSON suiteCount LENGTH "${suites}")
math(EXPR lastSuite "${suiteCount} - 1")
foreach(s RANGE ${lastSuite})
  string(JSON suite GET "${suites}" ${s})
  string(JSON suiteName GET "${suite}" name)
  string(JSON cases GET "${suite}" testsuite)
  string(JSON caseCount LENGTH "${cases}")
  math(EXPR lastCase "${caseCount} - 1")
  foreach(c RANGE ${lastCase})
    string(JSON caseName GET "${cases}" ${c} name)
    string(JSON file GET "${cases}" ${c} file)
    if(file MATCHES "tests/terminal/")
      set(label terminal)
    elseif(file MATCHES "tests/soak/")
      set(label slow)
    elseif(file MATCHES "/(crash_test|power_cut_test|crash_recording_test)\\.cpp$")
      set(label crash)
    elseif(file MATCHES "tests/flows/")
      set(label flow)
    else()
      set(label unit)
    endif()
    # One entry for all the parameters of a test: ctest names them by their values.
    string(REGEX REPLACE "/.*$" "" caseName "${caseName}")
    string(APPEND text "set([==[scholarkeep_label_${suiteName}.${caseName}]==] ${label})\n")
  endforeach()
endforeach()

# ctest reads this after the discovered tests, whose names are in scholarkeep_tests_TESTS.
string(APPEND text [==[
foreach(label unit flow terminal crash slow)
  set(scholarkeep_${label}_tests)
endforeach()
foreach(name IN LISTS scholarkeep_tests_TESTS)
  string(REGEX MATCH "^[^.]+[.][^/ ]+" key "${name}")
  set(label "${scholarkeep_label_${key}}")
  if(label)
    list(APPEND scholarkeep_${label}_tests "${name}")
  endif()
endforeach()
foreach(label unit flow terminal crash slow)
  if(scholarkeep_${label}_tests)
    set_tests_properties(${scholarkeep_${label}_tests} PROPERTIES LABELS ${label})
  endif()
endforeach()
]==])
file(WRITE ${OUTPUT} "${text}")
