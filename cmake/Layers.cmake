# The layering of the code base as a build rule.
#
#   logic (core/, formfill/, signin/, updater/)
#     -> platform interfaces (platform/api/)
#          <- implementations (platform/memory/, platform/linux/, ...)
#
# Logic targets compile against an include tree that holds only the logic
# folders and platform/api, so including an implementation header from logic
# code fails to compile. Linking a logic target against an implementation
# target is refused when CMake configures.

set(CORVANE_LOGIC_INCLUDE "${CMAKE_BINARY_DIR}/include/logic")
file(MAKE_DIRECTORY "${CORVANE_LOGIC_INCLUDE}/platform")
foreach(dir core formfill signin updater)
  if(EXISTS "${CMAKE_SOURCE_DIR}/${dir}")
    file(CREATE_LINK "${CMAKE_SOURCE_DIR}/${dir}" "${CORVANE_LOGIC_INCLUDE}/${dir}" SYMBOLIC)
  endif()
endforeach()
file(CREATE_LINK "${CMAKE_SOURCE_DIR}/platform/api" "${CORVANE_LOGIC_INCLUDE}/platform/api" SYMBOLIC)

set_property(GLOBAL PROPERTY CORVANE_LOGIC_TARGETS "")
set_property(GLOBAL PROPERTY CORVANE_IMPL_TARGETS "")

# corvane_logic_library(NAME SOURCES ... [DEPS ...])
# A library of subsystem logic. DEPS may name other logic libraries,
# corvane_platform_api and third-party libraries, never an implementation.
function(corvane_logic_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC "$<BUILD_INTERFACE:${CORVANE_LOGIC_INCLUDE}>")
  target_link_libraries(${name} PUBLIC corvane_platform_api ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY CORVANE_LOGIC_TARGETS ${name})
endfunction()

# corvane_impl_library(NAME SOURCES ... [DEPS ...])
# An implementation of platform interfaces (in-memory substitutes or the
# real Linux ones). Programs, tests and benchmarks link these.
function(corvane_impl_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC corvane_platform_api ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY CORVANE_IMPL_TARGETS ${name})
endfunction()

# corvane_test(NAME SOURCES ... [DEPS ...] [LABELS ...])
# A GoogleTest binary registered with CTest. Tests see the whole tree.
function(corvane_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}")
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main
                        Threads::Threads)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${CORVANE_TEST_TIMEOUT})
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
endfunction()

# corvane_benchmark(NAME SOURCES ... [DEPS ...])
function(corvane_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}")
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark Threads::Threads)
endfunction()

# Refuses a logic target that links an implementation, directly or through
# another logic target.
function(corvane_check_layers)
  get_property(logic GLOBAL PROPERTY CORVANE_LOGIC_TARGETS)
  get_property(impl GLOBAL PROPERTY CORVANE_IMPL_TARGETS)
  foreach(target IN LISTS logic)
    get_target_property(deps ${target} LINK_LIBRARIES)
    foreach(dep IN LISTS deps)
      if(dep IN_LIST impl)
        message(FATAL_ERROR
          "Layering: logic target '${target}' links implementation '${dep}'. "
          "Logic may use platform/api only; programs and tests pick implementations.")
      endif()
    endforeach()
  endforeach()
endfunction()
