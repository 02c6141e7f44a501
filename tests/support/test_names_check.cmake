# Keeps test output readable: every CTest name short enough for a result line to fit in 160
# columns, and every gtest parameter printed by a PrintTo of its own rather than as a byte dump.
# Usage: cmake -DBUILD_DIR=<build folder> -P test_names_check.cmake

cmake_minimum_required(VERSION 3.22)

# A result line is the longest name plus about 45 columns of counters, dots, status and time;
# a crash's status takes a dozen more.
set(longest_name 100)

execute_process(COMMAND "${CMAKE_CTEST_COMMAND}" --test-dir "${BUILD_DIR}" -N -V
                RESULT_VARIABLE status OUTPUT_VARIABLE listing ERROR_VARIABLE listing)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ctest -N failed:\n${listing}")
endif()
# Brackets and semicolons would upset CMake's lists.
string(REGEX REPLACE "[];[]" "," listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")

set(problems "")
set(programs "")
foreach(line IN LISTS lines)
  if(line MATCHES "^ *Test +#[0-9]+: (.*)$")
    set(name "${CMAKE_MATCH_1}")
    string(LENGTH "${name}" length)
    if(length GREATER longest_name)
      string(APPEND problems "${length} characters (at most ${longest_name}): ${name}\n")
    endif()
    if(name MATCHES "#")
      string(APPEND problems "carries a parameter comment: ${name}\n")
    endif()
  elseif(line MATCHES "Test command: ([^ ]+) \"--gtest_filter=")
    list(APPEND programs "${CMAKE_MATCH_1}")
  endif()
endforeach()

list(REMOVE_DUPLICATES programs)
foreach(program IN LISTS programs)
  execute_process(COMMAND "${program}" --gtest_list_tests RESULT_VARIABLE status
                  OUTPUT_VARIABLE tests ERROR_QUIET)
  string(REGEX REPLACE "[];[]" "," tests "${tests}")
  string(REPLACE "\n" ";" tests "${tests}")
  set(suite "")
  foreach(test IN LISTS tests)
    if(test MATCHES "^([^ ]+)")
      set(suite "${CMAKE_MATCH_1}")
    elseif(test MATCHES "^ +([^ ]+) +# GetParam\\(\\) = [0-9]+-byte object")
      string(APPEND problems "parameter printed as bytes (give its type a PrintTo): "
                             "${suite}${CMAKE_MATCH_1}\n")
    endif()
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "Test names to shorten or parameters to print:\n${problems}")
endif()
