# Runs an example (under EMULATOR when one is given) and compares what it
# prints with EXPECTED, where that file exists. Line ends are compared
# without carriage returns, which Windows programs print.
#   cmake -DPROGRAM=<program> [-DEMULATOR=<runner>] [-DEXPECTED=<file>] -P check_output.cmake
execute_process(COMMAND ${EMULATOR} ${PROGRAM}
                OUTPUT_VARIABLE _out ERROR_VARIABLE _err RESULT_VARIABLE _rc)
if(NOT _rc STREQUAL "0")
  message(FATAL_ERROR "${PROGRAM} exited with ${_rc}\n${_out}${_err}")
endif()
string(REPLACE "\r" "" _out "${_out}")
if(EXPECTED AND EXISTS ${EXPECTED})
  file(READ ${EXPECTED} _want)
  string(REPLACE "\r" "" _want "${_want}")
  if(NOT _out STREQUAL _want)
    file(WRITE ${PROGRAM}.out "${_out}")
    message(FATAL_ERROR "${PROGRAM} printed (saved in ${PROGRAM}.out):\n${_out}\nexpected (${EXPECTED}):\n${_want}")
  endif()
endif()
message("${_out}${_err}")
