# Keeps the engine's layers honest: every file of a layer includes only its own layer and those
# below it, and nothing below the front ends includes Qt or a front end. Linking already stops a
# lower layer from calling an upper one; this also stops it from borrowing an upper header.
# Usage: cmake -DSOURCE_DIR=<src folder> -P layering_check.cmake

cmake_minimum_required(VERSION 3.22)

# Bottom first: a layer may include the ones before it.
set(layers imaging convert/machine convert/dither convert/settings convert/search convert/files
    convert/conversion)
# The files layer sits beside the searches: neither needs the other.
set(convert/files_skips convert/settings convert/search)

set(problems "")
list(LENGTH layers count)
math(EXPR last "${count} - 1")
foreach(index RANGE ${last})
  list(GET layers ${index} layer)
  set(allowed "")
  foreach(below RANGE ${index})
    list(GET layers ${below} name)
    list(APPEND allowed "${name}")
  endforeach()
  if(DEFINED ${layer}_skips)
    list(REMOVE_ITEM allowed ${${layer}_skips})
  endif()
  file(GLOB files "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cpp")
  foreach(file IN LISTS files)
    file(STRINGS "${file}" includes REGEX "^#include [<\"]")
    foreach(line IN LISTS includes)
      if(line MATCHES "^#include <Q")
        string(APPEND problems "${file}: includes Qt: ${line}\n")
      elseif(line MATCHES "^#include \"([^\"]+)/[^/\"]+\"")
        set(folder "${CMAKE_MATCH_1}")
        if(NOT folder IN_LIST allowed)
          string(APPEND problems "${file}: ${layer} reaches ${folder}: ${line}\n")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "Includes that cross the layers upwards:\n${problems}")
endif()
