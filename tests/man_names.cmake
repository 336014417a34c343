# After the install, man finds the manual page under the name of every program installed in
# bin/ and under every name the page's NAME section lists. The build is installed into a
# scratch prefix, and each name is looked up there.
# Run: cmake -DBUILD=<build dir> -DWORK=<scratch prefix> -P man_names.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK}
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install ${BUILD} --prefix ${WORK} (status ${status}):\n${errors}")
endif()

file(GLOB_RECURSE page ${WORK}/pelunk.1)
list(FILTER page INCLUDE REGEX "/man1/pelunk\\.1$")
if(NOT page)
  message(FATAL_ERROR "the install put no man1/pelunk.1 under ${WORK}")
endif()
get_filename_component(section ${page} DIRECTORY)
get_filename_component(mandir ${section} DIRECTORY)

file(GLOB names RELATIVE ${WORK}/bin ${WORK}/bin/*)
if(NOT names)
  message(FATAL_ERROR "the install put no program into ${WORK}/bin")
endif()
file(READ ${page} roff)
if(NOT roff MATCHES "\n\\.SH NAME\n([^\n]*) \\\\- ")
  message(FATAL_ERROR "no NAME line in ${page}")
endif()
string(REPLACE "\\-" "-" listed "${CMAKE_MATCH_1}")
string(REPLACE ", " ";" listed "${listed}")
list(APPEND names ${listed})
list(REMOVE_DUPLICATES names)

find_program(MAN man)
set(missing "")
foreach(name IN LISTS names)
  if(NOT EXISTS ${section}/${name}.1)
    list(APPEND missing "${name}: no ${section}/${name}.1")
  elseif(MAN)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C MANPAGER=cat PAGER=cat MANWIDTH=80
                            ${MAN} --warnings -M ${mandir} ${name}
                    RESULT_VARIABLE status OUTPUT_VARIABLE text ERROR_VARIABLE warnings)
    if(NOT status EQUAL 0 OR NOT warnings STREQUAL "" OR NOT text MATCHES "DIAGNOSTICS")
      list(APPEND missing "man -M ${mandir} ${name} (status ${status}) does not show the page: ${warnings}")
    endif()
  endif()
endforeach()
if(NOT MAN)
  message(STATUS "man not found: only the files of the pages are checked")
endif()
if(missing)
  list(JOIN missing "\n  " missing)
  message(FATAL_ERROR "manual pages not found after the install:\n  ${missing}")
endif()
message(STATUS "the manual page is installed as ${names}")
