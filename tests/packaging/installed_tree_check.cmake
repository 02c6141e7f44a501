# Installs the build into a scratch prefix and checks what a user or a package gets: the
# programs, the manual pages, and for the window its desktop entry and icons.
# Usage: cmake -DBUILD_DIR=<build> -DPREFIX=<scratch> -DWITH_WINDOW=<ON|OFF> -DVERSION=<x.y.z>
#              -DBUILT_PROGRAMS=<program>|<program> -P installed_tree_check.cmake

cmake_minimum_required(VERSION 3.22)
string(REPLACE "|" ";" BUILT_PROGRAMS "${BUILT_PROGRAMS}")

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()

set(expected bin/zarbex-convert share/man/man1/zarbex-convert.1.gz share/doc/zarbex/copyright
    share/doc/zarbex/changelog.gz)
if(WITH_WINDOW)
  list(APPEND expected bin/zarbex share/man/man1/zarbex.1.gz share/applications/zarbex.desktop
       share/icons/hicolor/scalable/apps/zarbex.svg share/icons/hicolor/48x48/apps/zarbex.png)
endif()
set(problems "")
foreach(file IN LISTS expected)
  if(NOT EXISTS "${PREFIX}/${file}")
    string(APPEND problems "missing: ${file}\n")
  endif()
endforeach()

# The manual pages and the changelog are compressed, as Debian's policy asks.
foreach(file IN LISTS expected)
  if(file MATCHES "\\.gz$" AND EXISTS "${PREFIX}/${file}")
    file(READ "${PREFIX}/${file}" signature LIMIT 2 HEX)
    if(NOT signature STREQUAL "1f8b")
      string(APPEND problems "${file} is not gzip-compressed\n")
    endif()
  endif()
endforeach()

# The programs are installed without the debugging information the build keeps.
foreach(program IN LISTS BUILT_PROGRAMS)
  get_filename_component(name "${program}" NAME)
  if(EXISTS "${PREFIX}/bin/${name}")
    file(SIZE "${program}" built)
    file(SIZE "${PREFIX}/bin/${name}" installed)
    if(NOT installed LESS built)
      string(APPEND problems "bin/${name} is not stripped: ${installed} bytes, as built\n")
    endif()
  endif()
endforeach()

# The installed program runs on its own, away from the build tree.
execute_process(COMMAND "${PREFIX}/bin/zarbex-convert" --version RESULT_VARIABLE status
                OUTPUT_VARIABLE version ERROR_VARIABLE version)
if(NOT status EQUAL 0 OR NOT version STREQUAL "zarbex-convert ${VERSION}\n")
  string(APPEND problems "installed zarbex-convert --version gave ${status}: ${version}\n")
endif()

if(WITH_WINDOW)
  set(entry "${PREFIX}/share/applications/zarbex.desktop")
  file(READ "${entry}" text)
  # "Open with" offers the program for each of the formats it reads.
  foreach(type image/bmp image/gif image/heic image/heif image/jpeg image/png image/x-tga image/tiff image/webp)
    if(NOT text MATCHES "\nMimeType=([^\n]*;)?${type};")
      string(APPEND problems "the desktop entry's MimeType lacks ${type}\n")
    endif()
  endforeach()
  if(NOT text MATCHES "\nExec=zarbex %f\n")
    string(APPEND problems "the desktop entry does not pass the picture to zarbex\n")
  endif()
  find_program(validate desktop-file-validate)
  if(validate)
    execute_process(COMMAND "${validate}" "${entry}" RESULT_VARIABLE status
                    OUTPUT_VARIABLE report ERROR_VARIABLE report)
    if(NOT status EQUAL 0 OR report MATCHES "error:|warning:")
      string(APPEND problems "desktop-file-validate:\n${report}\n")
    endif()
  else()
    message(STATUS "desktop-file-validate not found: the desktop entry is not validated")
  endif()
  file(READ "${PREFIX}/share/icons/hicolor/48x48/apps/zarbex.png" signature LIMIT 8 HEX)
  if(NOT signature STREQUAL "89504e470d0a1a0a")
    string(APPEND problems "the 48x48 icon is not a PNG file\n")
  endif()
endif()

file(REMOVE_RECURSE "${PREFIX}")
if(problems)
  message(FATAL_ERROR "The installed tree:\n${problems}")
endif()
