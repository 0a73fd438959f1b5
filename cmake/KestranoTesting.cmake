# kestrano_add_test(NAME SOURCES src... [LIBS lib...] [ENV VAR=value...])
# One GoogleTest executable, registered with CTest test by test.
include(GoogleTest)
find_package(GTest REQUIRED)

function(kestrano_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "${ARG_ENV}")
endfunction()
