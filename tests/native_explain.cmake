# PELUNK_NATIVE_EXPLAIN=1 says, per operation, which checks native code keeps and why, and
# the program still runs as it does without it; with --engine=fast no native code runs, and
# nothing is explained.
#   cmake -DPROGRAM=pelunk -DSOURCE=explain.pas -DWORK=dir -DWIDE=ON|OFF -P native_explain.cmake
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/explain.in "4\n")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env PELUNK_NATIVE_EXPLAIN=1 ${PROGRAM} --engine=native ${SOURCE}
  INPUT_FILE ${WORK}/explain.in OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(WIDE)
  set(expected "0.250000 5050\n2.941176 -16777215\n")
else()
  set(expected "0.250000 5050\n2.941176 1\n")  # -16777216 keeps its low 16 bits
endif()
if(NOT status EQUAL 0 OR NOT out STREQUAL expected)
  message(FATAL_ERROR "status ${status}, output '${out}'")
endif()
# A real square is no less than 0, and a variable starts as an integer, at both widths.
set(lines "native +15 DivIR +zero divisor left out: the divisor is \\[0.999999762, 2.00000119\\]")
if(WIDE)
  list(APPEND lines
    "native +20 DivII +zero divisor left out: the divisor is \\[5, 2.14748365e\\+09\\]"
    "native +1 DivRI +zero divisor kept: the divisor may be 0: \\[-2.14748365e\\+09, 2.14748365e\\+09\\]"
    "native +7 StepJump +range guard left out: the counter stays within \\[1, 100\\]"
    "native +17 AddII +range guards left out: operands and result within 2\\^24, left \\[-16777216, -16777216\\]")
else()
  list(APPEND lines
    "native +20 DivII +zero divisor left out: the divisor is \\[5, 32767\\]"
    "native +1 DivRI +zero divisor kept: the divisor may be 0: \\[-32768, 32767\\]"
    "native +6 AddII +range guards left out: operands and result within 2\\^24")
endif()
foreach(line IN LISTS lines)
  if(NOT err MATCHES "${line}")
    message(FATAL_ERROR "no line '${line}' in:\n${err}")
  endif()
endforeach()

# The fast path runs no native code, so nothing of it is explained.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env PELUNK_NATIVE_EXPLAIN=1 ${PROGRAM} --engine=fast ${SOURCE}
  INPUT_FILE ${WORK}/explain.in OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT out STREQUAL expected OR NOT err STREQUAL "")
  message(FATAL_ERROR "--engine=fast: status ${status}, output '${out}', standard error '${err}'")
endif()
