# zorv_add_library(NAME [DEPS lib...])
# One static library per src/ folder, made of every .cpp in it. Dependencies
# are public so a test binary links only the libraries it names and theirs.
function(zorv_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(NOT _srcs)
    message(FATAL_ERROR "library ${name}: no sources in ${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  add_library(${name} STATIC ${_srcs})
  target_include_directories(${name} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# zorv_add_gtest(NAME DIR dir LIBS lib... [FIXTURES fixture...])
# One test binary per tests/ folder, made of every *_test.cpp in it; its
# tests need the CTest fixtures named. Tests whose name holds "Threads" run
# threads of their own: they carry the label "threads", which the thread
# sanitizer build runs.
function(zorv_add_gtest name)
  cmake_parse_arguments(ARG "" "DIR" "LIBS;FIXTURES" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS "${ARG_DIR}/*.cpp")
  if(NOT _srcs)
    message(FATAL_ERROR "test suite ${name}: no sources in ${ARG_DIR}")
  endif()
  add_executable(${name} ${_srcs})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE "${ARG_DIR}" "${CMAKE_SOURCE_DIR}/tests/common")
  # One variable per property: discovery splits a list value into
  # properties of their own.
  set(_properties ENVIRONMENT "ZORV_TEST_SRCDIR=${CMAKE_SOURCE_DIR}"
                  ENVIRONMENT_MODIFICATION "ZORV_TEST_BINDIR=set:${CMAKE_BINARY_DIR}")
  if(ARG_FIXTURES)
    list(APPEND _properties FIXTURES_REQUIRED "${ARG_FIXTURES}")
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
    DISCOVERY_TIMEOUT 60
    TEST_FILTER "-*Threads*"
    PROPERTIES ${_properties})
  gtest_discover_tests(${name}
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
    DISCOVERY_TIMEOUT 60
    TEST_FILTER "*Threads*"
    PROPERTIES ${_properties} LABELS threads)
endfunction()
