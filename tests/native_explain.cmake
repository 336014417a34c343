# PELUNK_NATIVE_EXPLAIN=1 says, per operation, which checks native code keeps and why, and
# the program still runs as it does without it; with --engine=fast no native code runs, and
# nothing is explained.
#   cmake -DPROGRAM=pelunk -DSOURCE=explain.pas -DWORK=dir -DWIDE=ON|OFF -P native_explain.cmake
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/explain.in "4\n")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env PELUNK_NATIVE_EXPLAIN=1 ${PROGRAM} --engine=native ${SOURCE}
  INPUT_FILE ${WORK}/explain.in OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT out STREQUAL "0.250000 5050\n")
  message(FATAL_ERROR "status ${status}, output '${out}'")
endif()
if(WIDE)
  set(lines
    "native +1 DivRI +zero divisor kept: the divisor may be 0: \\[-2.14748365e\\+09, 2.14748365e\\+09\\]"
    "native +7 StepJump +range guard left out: the counter stays within \\[1, 100\\]")
else()
  set(lines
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
if(NOT status EQUAL 0 OR NOT out STREQUAL "0.250000 5050\n" OR NOT err STREQUAL "")
  message(FATAL_ERROR "--engine=fast: status ${status}, output '${out}', standard error '${err}'")
endif()
