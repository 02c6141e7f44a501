# Keeps the manual page and --help in step: every option --help names must head an item of the
# page's OPTIONS section, and the page may name no option that --help does not.
# Usage: cmake -DCONVERT=<zarbex-convert> -DMAN_PAGE=<zarbex-convert.1> -P man_page_check.cmake

cmake_minimum_required(VERSION 3.22)

# The options named in a text: words of one or two dashes and a letter, standing on their own
# (so "comma-separated" and "0-7" are not options).
function(options_named text result)
  string(REGEX MATCHALL "[^A-Za-z0-9_-]--?[A-Za-z][A-Za-z0-9-]*" found " ${text}")
  set(names "")
  foreach(match IN LISTS found)
    string(REGEX REPLACE "^[^-]" "" name "${match}")
    list(APPEND names "${name}")
  endforeach()
  list(REMOVE_DUPLICATES names)
  list(SORT names)
  set(${result} "${names}" PARENT_SCOPE)
endfunction()

execute_process(COMMAND "${CONVERT}" --help RESULT_VARIABLE status OUTPUT_VARIABLE help
                ERROR_VARIABLE help)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "zarbex-convert --help exited with ${status}:\n${help}")
endif()
# Brackets and semicolons would upset CMake's lists; no option holds one.
string(REGEX REPLACE "[];[]" "," help "${help}")
options_named("${help}" help_options)

# The page as its reader sees it: comments dropped, "\-" a dash, font changes gone.
file(READ "${MAN_PAGE}" source)
string(REGEX REPLACE "[];[]" "," source "${source}")
string(REPLACE "\n" ";" source "${source}")
set(page "")
set(items "")
set(section "")
set(item_heading FALSE)
foreach(line IN LISTS source)
  if(line MATCHES "^\\.\\\\\"")
    continue()
  endif()
  string(REPLACE "\\-" "-" line "${line}")
  string(REGEX REPLACE "\\\\f[BIRP]" "" line "${line}")
  string(APPEND page "${line}\n")
  if(line MATCHES "^\\.SH +\"?([^\"]*)")
    set(section "${CMAKE_MATCH_1}")
  elseif(section STREQUAL "OPTIONS" AND line MATCHES "^\\.TP")
    set(item_heading TRUE)
  elseif(item_heading)
    string(APPEND items "${line}\n")
    set(item_heading FALSE)
  endif()
endforeach()
options_named("${page}" page_options)
options_named("${items}" documented_options)

set(problems "")
foreach(option IN LISTS help_options)
  if(NOT option IN_LIST documented_options)
    string(APPEND problems "--help names ${option}, which has no .TP item under OPTIONS\n")
  endif()
endforeach()
foreach(option IN LISTS page_options)
  if(NOT option IN_LIST help_options)
    string(APPEND problems "the page names ${option}, which --help does not\n")
  endif()
endforeach()
if(NOT help_options)
  string(APPEND problems "no option found in --help\n")
endif()

# groff, where it is installed, reports macros and escapes it cannot read.
find_program(groff groff)
if(groff)
  execute_process(COMMAND "${groff}" -man -ww -z "${MAN_PAGE}" RESULT_VARIABLE status
                  ERROR_VARIABLE warnings OUTPUT_QUIET)
  if(NOT status EQUAL 0 OR warnings)
    string(APPEND problems "groff:\n${warnings}\n")
  endif()
endif()

if(problems)
  message(FATAL_ERROR "${MAN_PAGE} against zarbex-convert --help:\n${problems}")
endif()
