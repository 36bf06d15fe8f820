# pv_add_unit_test(<name> SOURCES <files...> LIBS <targets...> [MAIN <entry library>])
# Builds one GoogleTest executable and registers each of its tests with CTest,
# label "unit", running on the offscreen platform. MAIN defaults to the entry
# with a QApplication; the core library's tests take pv_testmain_core.
function(pv_add_unit_test name)
  cmake_parse_arguments(ARG "" "MAIN" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_MAIN)
    set(ARG_MAIN pv_testmain)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_MAIN} ${ARG_LIBS})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES
      LABELS unit
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/PinvaleFuzz.cmake)
