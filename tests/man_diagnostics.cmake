# Every diagnostic the sources can print appears in the manual page, letter for letter, and
# has its row in the table of explanations (recorders/explain.cpp), which the page's
# entries repeat (tests/explain_test.cpp).
# The messages are collected from the sources: each literal passed as the message of
# chyba("...", ...), expect(condition, "...") or Chyba(id, "..."), and the one written to standard error with
# fputs("...", stderr). They are looked for in the page's roff text and, when groff is
# installed, in the rendered page as well (so no roff escape hides one).
# Run: cmake -DROOT=<source dir> "-DFOLDERS=<the product's folders>" -P man_diagnostics.cmake
cmake_minimum_required(VERSION 3.25)

set(page ${ROOT}/docs/pelunk.1)
if(NOT EXISTS ${page})
  message(FATAL_ERROR "no manual page ${page}")
endif()

# CMake lists are separated by ";", which also stands in messages ("ocekavam ;"): every ";"
# is read as this placeholder, in the sources and in the page alike.
set(semi "<semicolon>")

set(messages "")
foreach(dir IN LISTS FOLDERS)
  file(GLOB_RECURSE files ${ROOT}/${dir}/*.cpp ${ROOT}/${dir}/*.h)
  foreach(file IN LISTS files)
    file(READ ${file} text)
    string(REPLACE ";" "${semi}" text "${text}")
    string(REGEX MATCHALL "chyba\\(\"[^\"]*\"" found "${text}")
    string(REGEX MATCHALL "Chyba\\([^,\"()]*,[ \t\n]*\"[^\"]*\"" foundId "${text}")
    string(REGEX MATCHALL "expect\\([^\"]*, \"[^\"]*\"" foundExpect "${text}")
    string(REGEX MATCHALL "fputs\\(\"[^\"]*\",[ \t\n]*stderr" foundErr "${text}")
    foreach(call IN LISTS found foundId foundExpect foundErr)
      string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" message "${call}")
      string(REGEX REPLACE "\\\\n$" "" message "${message}")
      if(NOT message STREQUAL "")
        list(APPEND messages "${message}")
      endif()
    endforeach()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES messages)

# The scan itself must work: one message of each kind of call.
foreach(known "ocekavam ${semi}" "neni deklarovan" "Chyba pri zapisu vystupu" "Prilis dlouhy program")
  if(NOT known IN_LIST messages)
    message(FATAL_ERROR "the scan of the sources missed \"${known}\"; it found: ${messages}")
  endif()
endforeach()

# A row of the table begins with the message as a literal: {"message", ...
file(READ ${ROOT}/recorders/explain.cpp explained)
string(REPLACE ";" "${semi}" explained "${explained}")
set(unexplained "")
foreach(message IN LISTS messages)
  string(FIND "${explained}" "{\"${message}\"," at)
  if(at EQUAL -1)
    list(APPEND unexplained "${message}")
  endif()
endforeach()
if(unexplained)
  list(JOIN unexplained "\n  " unexplained)
  string(REPLACE "${semi}" ";" unexplained "${unexplained}")
  message(FATAL_ERROR "diagnostics without an explanation in recorders/explain.cpp:\n  ${unexplained}")
endif()

file(READ ${page} roff)
string(REPLACE ";" "${semi}" roff "${roff}")

find_program(GROFF groff)
if(GROFF)
  # One long line per paragraph, no hyphenation, no bold or underline.
  execute_process(COMMAND ${GROFF} -man -Tascii -P-cbou -rLL=400n -rHY=0 ${page}
                  OUTPUT_VARIABLE rendered RESULT_VARIABLE status ERROR_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "groff could not render ${page}")
  endif()
  string(REPLACE ";" "${semi}" rendered "${rendered}")
  string(REGEX REPLACE "[ \t\n]+" " " rendered "${rendered}")
else()
  message(STATUS "groff not found: the rendered page is not checked")
endif()

set(missing "")
list(LENGTH messages count)
foreach(message IN LISTS messages)
  string(FIND "${roff}" "${message}" at)
  if(at EQUAL -1)
    list(APPEND missing "${message} (not in the roff text)")
  elseif(GROFF)
    string(FIND "${rendered}" "${message}" at)
    if(at EQUAL -1)
      list(APPEND missing "${message} (not in the rendered page)")
    endif()
  endif()
endforeach()
if(missing)
  list(JOIN missing "\n  " missing)
  string(REPLACE "${semi}" ";" missing "${missing}")
  message(FATAL_ERROR "diagnostics missing from docs/pelunk.1:\n  ${missing}")
endif()
message(STATUS "all ${count} diagnostics are in docs/pelunk.1")
