cmake_minimum_required(VERSION 3.25)
# Runs the program once and checks its exit code, standard output and
# standard error.
#   -DPROG=path -DARGS=a;b (a list; may be empty) -DRC=expected exit code
#   -DOUT=regex -DERR=regex (optional; matched against the whole text)
#   -DOUT_EXACT=file (optional; standard output must equal the file, with
#     <program> standing for PROG)
execute_process(COMMAND ${PROG} ${ARGS}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(fail "")
if(NOT rc STREQUAL RC)
  string(APPEND fail "exit code ${rc}, expected ${RC}\n")
endif()
if(DEFINED OUT AND NOT out MATCHES "${OUT}")
  string(APPEND fail "standard output does not match: ${OUT}\n")
endif()
if(DEFINED ERR AND NOT err MATCHES "${ERR}")
  string(APPEND fail "standard error does not match: ${ERR}\n")
endif()
if(DEFINED OUT_EXACT)
  file(READ "${OUT_EXACT}" want)
  # Usage texts name the program as it was invoked.
  string(REPLACE "<program>" "${PROG}" want "${want}")
  if(NOT out STREQUAL want)
    string(APPEND fail "standard output differs from ${OUT_EXACT}\n")
  endif()
endif()
if(fail)
  message(FATAL_ERROR "${fail}--- stdout:\n${out}--- stderr:\n${err}")
endif()
