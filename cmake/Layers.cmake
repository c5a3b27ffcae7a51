# The layering of the code base as a build rule, in every direction.
#
#   base/                 object model and key types; includes nothing of ours
#   platform/api/         interfaces; may include base/
#   core/                 logic shared by the add-ons and the updater
#   formfill/ signin/     the two add-ons' logic; neither sees the other
#   updater/              the update run's logic (updater/gtk/ is its window)
#   platform/<impl>/      implementations of the interfaces; may use core/,
#                         never an add-on's or the updater's logic
#   browser/              the browser host over Chromium; like an
#                         implementation, it never sees add-on logic
#
# Every library belongs to an area, taken from the folder that declares it.
# An area compiles against an include tree of its own
# (build/include/<area>/) holding links to the folders it may include and
# nothing else, so a forbidden #include does not compile. A library that
# links a library of an area it may not use is refused when CMake
# configures. Programs, tests, benchmarks and fuzz targets see the whole
# tree: they are where logic and implementations meet.
#
# cmake/layering_test/ checks the rule itself (ctest -R layering).

if(NOT CORVANE_SOURCE_ROOT)
  set(CORVANE_SOURCE_ROOT "${CMAKE_SOURCE_DIR}")
endif()
set(CORVANE_INCLUDE_ROOT "${CMAKE_BINARY_DIR}/include")

# What each area may include (folders relative to the source root).
# "updater-logic" is updater/ without its window folder updater/gtk/.
set(CORVANE_AREA_base base)
set(CORVANE_AREA_api base platform/api)
set(CORVANE_AREA_core base platform/api core)
set(CORVANE_AREA_formfill base platform/api core formfill)
set(CORVANE_AREA_signin base platform/api core signin)
set(CORVANE_AREA_updater base platform/api core updater-logic)
set(CORVANE_AREA_platform base core platform)
set(CORVANE_AREA_browser base core platform browser)
set(CORVANE_AREA_updater_gtk base core platform updater)

# Which areas' libraries each area may link.
set(CORVANE_LINKS_base base)
set(CORVANE_LINKS_core base core)
set(CORVANE_LINKS_formfill base core formfill)
set(CORVANE_LINKS_signin base core signin)
set(CORVANE_LINKS_updater base core updater)
set(CORVANE_LINKS_platform base core platform)
set(CORVANE_LINKS_browser base core platform browser)
set(CORVANE_LINKS_updater_gtk base core platform updater updater_gtk)

# Builds build/include/<area>/ from the area's list.
function(_corvane_make_include_tree area)
  set(root "${CORVANE_INCLUDE_ROOT}/${area}")
  file(REMOVE_RECURSE "${root}")
  foreach(entry IN LISTS CORVANE_AREA_${area})
    if(entry STREQUAL "updater-logic")
      # Each entry of updater/ but gtk/, looked at again when the folder
      # changes.
      file(MAKE_DIRECTORY "${root}/updater")
      file(GLOB children CONFIGURE_DEPENDS RELATIVE "${CORVANE_SOURCE_ROOT}/updater"
           "${CORVANE_SOURCE_ROOT}/updater/*")
      foreach(child IN LISTS children)
        if(NOT child STREQUAL "gtk")
          file(CREATE_LINK "${CORVANE_SOURCE_ROOT}/updater/${child}"
               "${root}/updater/${child}" SYMBOLIC)
        endif()
      endforeach()
    else()
      get_filename_component(parent "${root}/${entry}" DIRECTORY)
      file(MAKE_DIRECTORY "${parent}")
      file(CREATE_LINK "${CORVANE_SOURCE_ROOT}/${entry}" "${root}/${entry}" SYMBOLIC)
    endif()
  endforeach()
endfunction()

foreach(area base api core formfill signin updater platform browser updater_gtk)
  _corvane_make_include_tree(${area})
endforeach()

# The area of the folder a library is declared in.
function(_corvane_folder_area out)
  file(RELATIVE_PATH rel "${CORVANE_SOURCE_ROOT}" "${CMAKE_CURRENT_SOURCE_DIR}")
  if(rel MATCHES "^updater/gtk(/|$)")
    set(area updater_gtk)
  elseif(rel MATCHES "^(base|core|formfill|signin|updater|platform|browser)(/|$)")
    set(area "${CMAKE_MATCH_1}")
  else()
    set(area "")
  endif()
  set(${out} "${area}" PARENT_SCOPE)
endfunction()

add_library(corvane_platform_api INTERFACE)
target_include_directories(corvane_platform_api INTERFACE
  "$<BUILD_INTERFACE:${CORVANE_INCLUDE_ROOT}/api>")

set_property(GLOBAL PROPERTY CORVANE_AREA_TARGETS "")

function(_corvane_area_library name area kinds)
  cmake_parse_arguments(ARG "" "AREA" "SOURCES;DEPS" ${ARGN})
  if(ARG_AREA)
    set(area "${ARG_AREA}")
  endif()
  if(NOT area IN_LIST kinds)
    message(FATAL_ERROR "Layering: library '${name}' is declared in "
      "'${CMAKE_CURRENT_SOURCE_DIR}', which is not a folder of a ${kinds} area.")
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC "$<BUILD_INTERFACE:${CORVANE_INCLUDE_ROOT}/${area}>")
  if(NOT area STREQUAL "base")
    target_link_libraries(${name} PUBLIC corvane_platform_api)
  endif()
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  set_target_properties(${name} PROPERTIES CORVANE_AREA "${area}")
  set_property(GLOBAL APPEND PROPERTY CORVANE_AREA_TARGETS ${name})
endfunction()

# corvane_logic_library(NAME SOURCES ... [DEPS ...] [AREA area])
# A library of the system's own rules (base/, core/, formfill/, signin/,
# updater/). DEPS may name libraries of the areas it may use, the platform
# interfaces and third-party libraries; never an implementation.
function(corvane_logic_library name)
  _corvane_folder_area(area)
  _corvane_area_library(${name} "${area}" "base;core;formfill;signin;updater" ${ARGN})
endfunction()

# corvane_impl_library(NAME SOURCES ... [DEPS ...] [AREA area])
# An implementation of platform interfaces (platform/), a piece of the
# browser host (browser/) or the updater's window (updater/gtk/).
# Programs, tests and benchmarks link these.
function(corvane_impl_library name)
  _corvane_folder_area(area)
  _corvane_area_library(${name} "${area}" "platform;browser;updater_gtk" ${ARGN})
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

# Refuses a library that links, directly, a library of an area it may not
# use. (Indirect links are checked at the library in between.)
function(corvane_check_layers)
  get_property(targets GLOBAL PROPERTY CORVANE_AREA_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(area ${target} CORVANE_AREA)
    get_target_property(deps ${target} LINK_LIBRARIES)
    if(NOT deps)
      continue()
    endif()
    foreach(dep IN LISTS deps)
      if(NOT TARGET ${dep})
        continue()
      endif()
      get_target_property(dep_area ${dep} CORVANE_AREA)
      if(dep_area AND NOT dep_area IN_LIST CORVANE_LINKS_${area})
        message(FATAL_ERROR
          "Layering: '${target}' (${area}) links '${dep}' (${dep_area}); "
          "${area} may link only ${CORVANE_LINKS_${area}}.")
      endif()
    endforeach()
  endforeach()
endfunction()
