# Helpers every module uses to declare its library and its test program.

# cv_library(NAME SOURCES... [QT] LIBS deps...)
#   A static library. QT turns on moc/uic/rcc for modules that hold windows or Qt objects.
function(cv_library name)
  cmake_parse_arguments(ARG "QT" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  target_compile_definitions(${name} PUBLIC CV_DATA_DIR="${CV_DATA_DIR}" CV_SOURCE_TREE="${CMAKE_SOURCE_DIR}")
  if(ARG_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON)
  endif()
endfunction()

# cv_test(NAME SOURCES... LIBS deps... [GUI] [SLOW] [QT])
#   One GoogleTest program per module. Every test case runs in its own process with a fresh
#   temporary CUTVANE_ROOT (see platform/testing). GUI programs get a QApplication and need a
#   display; scripts/test runs the whole suite under xvfb-run.
function(cv_test name)
  cmake_parse_arguments(ARG "GUI;SLOW;QT" "" "SOURCES;LIBS" ${ARGN})
  if(CV_FUZZ)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE cv_testmain_gui ${ARG_LIBS})
  else()
    target_link_libraries(${name} PRIVATE cv_testmain ${ARG_LIBS})
  endif()
  if(ARG_QT OR ARG_GUI)
    set_target_properties(${name} PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON)
  endif()
  set(labels "")
  if(ARG_GUI)
    list(APPEND labels gui)
  endif()
  if(ARG_SLOW)
    list(APPEND labels slow)
  endif()
  # An empty LABELS value would vanish from the list and shift the pairs after it.
  set(props TIMEOUT 120
            ENVIRONMENT "CV_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
  # The sanitizer build stops a test at its first undefined behaviour, with the stack.
  if(CV_SANITIZE)
    list(APPEND props ENVIRONMENT_MODIFICATION "UBSAN_OPTIONS=set:halt_on_error=1:print_stacktrace=1")
  endif()
  if(labels)
    list(APPEND props LABELS "${labels}")
  endif()
  # Windowed tests share one X server; run them one at a time so that none steals another's focus.
  if(ARG_GUI)
    list(APPEND props RESOURCE_LOCK xdisplay)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${props})
endfunction()

# cv_bench(NAME SOURCES... LIBS deps...): a Google Benchmark program, built but never timed in a test.
function(cv_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT TARGET benchmark::benchmark OR CV_FUZZ)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE benchmark::benchmark benchmark::benchmark_main ${ARG_LIBS})
endfunction()

# cv_module(NAME LIBS deps... [TEST_LIBS deps...])
#   The usual module: every .cpp of the folder makes the static library cv_NAME (moc on, for the
#   modules with windows), tests/*_test.cpp make NAME_test and tests/gui/*_test.cpp make
#   NAME_gui_test (label gui, a QApplication on the display). Helpers for tests of the module may
#   live in tests/support/*.cpp and are linked into both programs.
function(cv_module name)
  cmake_parse_arguments(ARG "" "" "LIBS;TEST_LIBS" ${ARGN})
  file(GLOB lib_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB lib_headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  file(GLOB lib_resources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  cv_library(cv_${name} QT SOURCES ${lib_sources} ${lib_headers} ${lib_resources} LIBS ${ARG_LIBS})

  file(GLOB support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/support/*.cpp
                                      ${CMAKE_CURRENT_SOURCE_DIR}/tests/support/*.h)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  if(tests)
    cv_test(${name}_test QT SOURCES ${tests} ${support} LIBS cv_${name} ${ARG_TEST_LIBS})
  endif()
  file(GLOB gui_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/gui/*_test.cpp)
  if(gui_tests)
    cv_test(${name}_gui_test GUI SOURCES ${gui_tests} ${support} LIBS cv_${name} ${ARG_TEST_LIBS})
  endif()
endfunction()
