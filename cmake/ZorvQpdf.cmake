# qpdf 12 for the extension module, linked statically: the one that
# scripts/install-deps builds into ZORV_QPDF_PREFIX. Only that prefix is
# searched, so a system qpdf (Debian 12 ships 11.3) is never taken by accident.
# The same environment variable as scripts/install-deps gives the default.
if(DEFINED ENV{ZORV_QPDF_PREFIX} AND NOT "$ENV{ZORV_QPDF_PREFIX}" STREQUAL "")
  set(_zorv_qpdf_default "$ENV{ZORV_QPDF_PREFIX}")
else()
  set(_zorv_qpdf_default "/opt/zorvangel/qpdf-12.2.0")
endif()
set(ZORV_QPDF_PREFIX "${_zorv_qpdf_default}" CACHE PATH "Install prefix of qpdf 12 (built by scripts/install-deps)")

find_package(qpdf CONFIG PATHS "${ZORV_QPDF_PREFIX}" NO_DEFAULT_PATH)
if(NOT qpdf_FOUND OR NOT TARGET qpdf::libqpdf)
  message(FATAL_ERROR "qpdf 12 not found in ZORV_QPDF_PREFIX=${ZORV_QPDF_PREFIX}: run scripts/install-deps, "
                      "set ZORV_QPDF_PREFIX to another qpdf 12 install, or configure with -DZORV_BUILD_MODULE=OFF")
endif()
if(qpdf_VERSION VERSION_LESS 12)
  message(FATAL_ERROR "qpdf ${qpdf_VERSION} in ${ZORV_QPDF_PREFIX} is too old: the module needs qpdf 12 or later "
                      "(scripts/install-deps builds it)")
endif()
get_target_property(_zorv_qpdf_type qpdf::libqpdf TYPE)
if(NOT _zorv_qpdf_type STREQUAL "STATIC_LIBRARY")
  message(FATAL_ERROR "qpdf in ${ZORV_QPDF_PREFIX} is not a static library: the module links qpdf statically")
endif()

# The headers must agree with the package files: a stray older include path
# would otherwise compile against 11.x declarations.
get_target_property(_zorv_qpdf_inc qpdf::libqpdf INTERFACE_INCLUDE_DIRECTORIES)
file(STRINGS "${_zorv_qpdf_inc}/qpdf/DLL.h" _zorv_qpdf_major REGEX "^#define QPDF_MAJOR_VERSION ")
string(REGEX REPLACE "^#define QPDF_MAJOR_VERSION +([0-9]+).*" "\\1" _zorv_qpdf_major "${_zorv_qpdf_major}")
if(NOT _zorv_qpdf_major OR _zorv_qpdf_major LESS 12)
  message(FATAL_ERROR "qpdf headers in ${_zorv_qpdf_inc} are not qpdf 12")
endif()

# Its command line, for tests that make fixtures with it.
set(ZORV_QPDF_EXE "${ZORV_QPDF_PREFIX}/bin/qpdf")
message(STATUS "qpdf ${qpdf_VERSION}: ${ZORV_QPDF_PREFIX}")

# Interfaces that came after 12.2: the module keeps its own answer where they
# are missing. Checked on every configure, since the prefix may change.
include(CheckCXXSourceCompiles)
function(_zorv_qpdf_has var source)
  set(CMAKE_REQUIRED_INCLUDES "${_zorv_qpdf_inc}")
  set(CMAKE_REQUIRED_QUIET ON)
  set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
  unset(${var} CACHE)
  check_cxx_source_compiles("${source}" ${var})
  if(${var})
    set(${var} 1 PARENT_SCOPE)
  else()
    set(${var} 0 PARENT_SCOPE)
  endif()
  unset(${var} CACHE)
endfunction()
_zorv_qpdf_has(ZORV_QPDF_GLOBAL_PARAMS "
#include <qpdf/qpdf-c.h>
int probe() { uint32_t v = 0; return qpdf_global_get_uint32(static_cast<qpdf_param_e>(0), &v) == qpdf_r_ok; }
int main() { return probe(); }")
_zorv_qpdf_has(ZORV_QPDF_FORM_VALIDATE "
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
void probe(QPDFAcroFormDocumentHelper &h) { h.validate(); }
int main() { return 0; }")
set(ZORV_QPDF_DEFINITIONS
  "ZORV_QPDF_GLOBAL_PARAMS=${ZORV_QPDF_GLOBAL_PARAMS}"
  "ZORV_QPDF_FORM_VALIDATE=${ZORV_QPDF_FORM_VALIDATE}")
message(STATUS "qpdf global parameters: ${ZORV_QPDF_GLOBAL_PARAMS}; form validate: ${ZORV_QPDF_FORM_VALIDATE}")
