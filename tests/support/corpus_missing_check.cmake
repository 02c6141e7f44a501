# Runs the test programs with ZARBEX_CORPUS at an empty folder: the corpus tests must report a
# skip naming that folder, and every other test must still pass.
# Usage: cmake -DTESTS=<program>|<program>... -DEMPTY_DIR=<scratch folder>
#              -P corpus_missing_check.cmake

cmake_minimum_required(VERSION 3.22)

file(REMOVE_RECURSE "${EMPTY_DIR}")
file(MAKE_DIRECTORY "${EMPTY_DIR}")
set(ENV{ZARBEX_CORPUS} "${EMPTY_DIR}")
set(problems "")
set(output "")
string(REPLACE "|" ";" programs "${TESTS}")
foreach(program IN LISTS programs)
  execute_process(COMMAND "${program}" RESULT_VARIABLE status OUTPUT_VARIABLE program_output
                  ERROR_VARIABLE program_output)
  string(APPEND output "${program_output}")
  if(NOT status EQUAL 0)
    string(APPEND problems "${program} exited with ${status}, not 0\n")
  endif()
endforeach()
file(REMOVE_RECURSE "${EMPTY_DIR}")

if(output MATCHES "\\[  FAILED  \\]")
  string(APPEND problems "some tests failed instead of skipping\n")
endif()
# One table-driven and one plain corpus test stand for the rest.
foreach(corpus_test "Corpus/BitmapCorpusTest.MatchesReference/NoCorpus"
                    "CorpusSupportTest.ReadsEveryRow")
  string(FIND "${output}" "[  SKIPPED ] ${corpus_test}" at)
  if(at EQUAL -1)
    string(APPEND problems "${corpus_test} is not reported as skipped\n")
  endif()
endforeach()
string(FIND "${output}" "no expected.tsv in ${EMPTY_DIR}" at)
if(at EQUAL -1)
  string(APPEND problems "no skip says where the corpus was looked for\n")
endif()
if(NOT output MATCHES "\\[  PASSED  \\] [1-9][0-9]* test")
  string(APPEND problems "no test ran and passed\n")
endif()

if(problems)
  message(FATAL_ERROR "Without the corpus:\n${problems}\nOutput:\n${output}")
endif()
