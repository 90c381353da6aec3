# Finds a Python 3.12+ interpreter without naming a machine path:
# ZORV_PYTHON when set; else python3.13/python3.12 on PATH (pyenv shims are
# skipped since they fail for versions that are not selected); else the newest
# 3.12+ that pyenv knows of.
set(ZORV_PYTHON "" CACHE FILEPATH "Python 3.12+ interpreter for the extension module and its tests")

# The python3 of every 3.12+ version pyenv knows of, in the order pyenv lists them.
function(_zorv_pyenv_pythons out)
  set(_found "")
  find_program(_zorv_pyenv NAMES pyenv NO_CACHE)
  if(_zorv_pyenv)
    execute_process(COMMAND "${_zorv_pyenv}" versions --bare
      OUTPUT_VARIABLE _versions OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    string(REPLACE "\n" ";" _versions "${_versions}")
    foreach(_v IN LISTS _versions)
      if(_v MATCHES "^3\\.(1[2-9]|[2-9][0-9])\\.[0-9]+$")
        execute_process(COMMAND "${_zorv_pyenv}" prefix "${_v}"
          OUTPUT_VARIABLE _prefix OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        if(_prefix AND EXISTS "${_prefix}/bin/python3")
          list(APPEND _found "${_prefix}/bin/python3")
        endif()
      endif()
    endforeach()
  endif()
  set(${out} "${_found}" PARENT_SCOPE)
endfunction()

function(_zorv_python_ok exe out)
  execute_process(COMMAND "${exe}" -c "import sys; sys.exit(0 if sys.version_info >= (3, 12) else 1)"
    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(rc EQUAL 0)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

if(NOT ZORV_PYTHON)
  set(_found "")
  foreach(_name python3.13 python3.12)
    find_program(_zorv_py_${_name} NAMES ${_name} NO_CACHE)
    set(_cand "${_zorv_py_${_name}}")
    if(_cand AND NOT _cand MATCHES "/shims/")
      _zorv_python_ok("${_cand}" _ok)
      if(_ok)
        set(_found "${_cand}")
        break()
      endif()
    endif()
  endforeach()
  if(NOT _found)
    _zorv_pyenv_pythons(_pyenv_cands)
    list(REVERSE _pyenv_cands)
    foreach(_cand IN LISTS _pyenv_cands)
      _zorv_python_ok("${_cand}" _ok)
      if(_ok)
        set(_found "${_cand}")
        break()
      endif()
    endforeach()
  endif()
  if(NOT _found)
    message(FATAL_ERROR "No Python 3.12 or later found: set ZORV_PYTHON, or configure with -DZORV_BUILD_MODULE=OFF")
  endif()
  set(ZORV_PYTHON "${_found}" CACHE FILEPATH "Python 3.12+ interpreter for the extension module and its tests" FORCE)
endif()


# Other 3.12+ interpreters (one per minor version other than exe's): python3.1N
# on PATH, then the versions pyenv knows of.
function(_zorv_python_minor exe out)
  execute_process(COMMAND "${exe}" -c "import sys; print('%d.%d' % sys.version_info[:2])"
    OUTPUT_VARIABLE _minor OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE rc)
  if(rc EQUAL 0)
    set(${out} "${_minor}" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

function(zorv_other_pythons out)
  _zorv_python_minor("${ZORV_PYTHON}" _own)
  set(_cands "")
  foreach(_m RANGE 12 19)
    find_program(_zorv_other_py NAMES python3.${_m} NO_CACHE)
    if(_zorv_other_py AND NOT _zorv_other_py MATCHES "/shims/")
      list(APPEND _cands "${_zorv_other_py}")
    endif()
    unset(_zorv_other_py)
  endforeach()
  _zorv_pyenv_pythons(_pyenv_cands)
  list(APPEND _cands ${_pyenv_cands})
  set(_seen "${_own}")
  set(_found "")
  foreach(_c IN LISTS _cands)
    _zorv_python_minor("${_c}" _minor)
    if(_minor MATCHES "^3\\.(1[2-9])$" AND NOT _minor IN_LIST _seen)
      list(APPEND _seen "${_minor}")
      list(APPEND _found "${_c}")
    endif()
  endforeach()
  set(${out} "${_found}" PARENT_SCOPE)
endfunction()

set(Python_EXECUTABLE "${ZORV_PYTHON}")
find_package(Python 3.12 REQUIRED COMPONENTS Interpreter Development.Module)
message(STATUS "vexopdf._core: built for Python ${Python_VERSION} at ${ZORV_PYTHON} (stable ABI: runs on 3.12 or later)")

# The stable-ABI module is compiled with the headers of the oldest 3.12+
# interpreter at hand: newer headers declare as functions what older
# interpreters only have as macros (3.13's PyObject_DelAttr), and a module
# built with them fails to import under 3.12.
zorv_other_pythons(_zorv_others)
_zorv_python_minor("${ZORV_PYTHON}" _zorv_oldest)
foreach(_c IN LISTS _zorv_others)
  _zorv_python_minor("${_c}" _minor)
  if(_minor VERSION_LESS _zorv_oldest)
    execute_process(COMMAND "${_c}" -c "import sysconfig; print(sysconfig.get_paths()['include'])"
      OUTPUT_VARIABLE _inc OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE _rc)
    if(_rc EQUAL 0 AND EXISTS "${_inc}/Python.h")
      set(_zorv_oldest "${_minor}")
      set(Python_INCLUDE_DIRS "${_inc}")
    endif()
  endif()
endforeach()
message(STATUS "vexopdf._core: stable-ABI headers of Python ${_zorv_oldest} (${Python_INCLUDE_DIRS})")

# CMake 3.25 has no Development.SABIModule; nanobind would then silently drop
# the stable ABI. The limited API needs only the interpreter's headers on Linux.
if(NOT TARGET Python::SABIModule)
  add_library(Python::SABIModule INTERFACE IMPORTED)
  set_target_properties(Python::SABIModule PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${Python_INCLUDE_DIRS}")
endif()
set(Python_SOSABI "abi3")

# Debian's pytest lives in the system's dist-packages; it runs under any 3.x.
set(ZORV_PYTEST_PATH "/usr/lib/python3/dist-packages" CACHE PATH "Folder holding the pytest package")
