# Helpers shared by every folder of the tree.

set(CORVANE_WARNINGS -Wall -Wextra -Wpedantic -Wno-unused-parameter)

# corvane_library(<name> DIR <folder> [LIBS ...])
# One static library per subsystem folder; its sources are every .cpp/.h/.ui below the folder.
function(corvane_library name)
  cmake_parse_arguments(ARG "" "DIR" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${ARG_DIR}/*.cpp ${ARG_DIR}/*.h ${ARG_DIR}/*.ui ${ARG_DIR}/*.qrc)
  list(FILTER sources EXCLUDE REGEX "(/|_)main\\.cpp$")
  set(compiled ${sources})
  list(FILTER compiled INCLUDE REGEX "\\.cpp$")
  if(NOT compiled)
    # A folder with nothing to compile yet still offers its includes and dependencies.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_LIBS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${CORVANE_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES AUTOUIC ON AUTORCC ON)
endfunction()

# corvane_test(<name> DIR <folder> [LIBS ...] [LONG <gtest filter> LONG_TIMEOUT <seconds>])
# One GoogleTest program per test folder; every .cpp below the folder belongs to it. Each test
# case is a test of its own, stopped after 300 s; those LONG names (whole programs run, killed
# and run again, many engine starts each: their time follows the machine's load, and their
# verdict must not) after LONG_TIMEOUT. A test's own limit wins over ctest's --timeout.
function(corvane_test name)
  cmake_parse_arguments(ARG "" "DIR;LONG;LONG_TIMEOUT" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp ${ARG_DIR}/*.h)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_compile_options(${name} PRIVATE ${CORVANE_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    CORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    CORVANE_DB_DIR="${CORVANE_DB_DIR}"
    CORVANE_SCHEMAS_DIR="${CORVANE_SCHEMAS_DIR}"
    CORVANE_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR}/data"
    CORVANE_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # One value per property: the discovered tests' properties are written as a flat list, where a
  # value holding ";" would split into other properties (and TIMEOUT would be lost).
  set(properties ENVIRONMENT QT_QPA_PLATFORM=offscreen ENVIRONMENT_MODIFICATION TZ=set:America/Sao_Paulo)
  if(ARG_LONG)
    gtest_discover_tests(${name}
      DISCOVERY_TIMEOUT 60 TEST_FILTER "-${ARG_LONG}"
      PROPERTIES ${properties} TIMEOUT 300)
    gtest_discover_tests(${name}
      DISCOVERY_TIMEOUT 60 TEST_FILTER "${ARG_LONG}" TEST_LIST ${name}_LONG_TESTS
      PROPERTIES ${properties} TIMEOUT ${ARG_LONG_TIMEOUT})
  else()
    gtest_discover_tests(${name}
      DISCOVERY_TIMEOUT 60
      PROPERTIES ${properties} TIMEOUT 300)
  endif()
endfunction()
