# The manual pages (pelunk's and pelunk-check's) render without a single roff warning,
# through groff and through man.
# Without groff there is nothing to render with: the test then reports "SKIP:".
# Run: cmake -DROOT=<source dir> -P man_render.cmake
cmake_minimum_required(VERSION 3.25)

find_program(GROFF groff)
if(NOT GROFF)
  message("SKIP: groff not found")
  return()
endif()

foreach(page ${ROOT}/docs/pelunk.1 ${ROOT}/docs/pelunk-check.1)
  execute_process(COMMAND ${GROFF} -man -ww -z ${page} RESULT_VARIABLE status ERROR_VARIABLE warnings)
  if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "groff -man -ww -z ${page} (status ${status}):\n${warnings}")
  endif()
  find_program(MAN man)
  if(MAN)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C MANPAGER=cat PAGER=cat MANWIDTH=80
                            ${MAN} --warnings -l ${page}
                    RESULT_VARIABLE status OUTPUT_VARIABLE text ERROR_VARIABLE warnings)
    if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
      message(FATAL_ERROR "man --warnings -l ${page} (status ${status}):\n${warnings}")
    endif()
    string(FIND "${text}" "DIAGNOSTICS" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "man -l ${page} rendered no DIAGNOSTICS section:\n${text}")
    endif()
  endif()
endforeach()
