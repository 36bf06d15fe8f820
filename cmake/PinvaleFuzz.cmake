# pv_add_fuzz_test(<name> TARGET <fuzz .cpp> CORPUS <dir> RUNS <n>
#                  SOURCES <project sources, relative to src/...> [QT <components...>])
# Builds a libFuzzer target and registers a bounded run of it over the seed
# corpus as a unit test. The project compiler is g++; the fuzzer needs clang++
# with libFuzzer, so the small project in cmake/fuzz builds it, compiling the
# project sources again with the fuzzer's instrumentation. Without such a
# clang++ the test is left out, with a note.
set(PV_FUZZ_PROJECT_DIR ${CMAKE_CURRENT_LIST_DIR}/fuzz)

# The clang++ that builds and links a libFuzzer target, or empty with the
# reason in why_var; asked once a configure.
function(pv_fuzz_compiler out_var why_var)
  get_property(known GLOBAL PROPERTY PV_FUZZ_COMPILER SET)
  if(NOT known)
    set(compiler "")
    set(why "clang++ not found")
    find_program(PV_CLANGXX NAMES clang++ clang++-14)
    if(PV_CLANGXX)
      # clang++ without its fuzzer runtime cannot build the target.
      set(probe_dir ${CMAKE_BINARY_DIR}/fuzz-probe)
      file(MAKE_DIRECTORY ${probe_dir})
      file(WRITE ${probe_dir}/probe.cpp
        "extern \"C\" int LLVMFuzzerTestOneInput(const unsigned char *, unsigned long) { return 0; }\n")
      execute_process(
        COMMAND ${PV_CLANGXX} -fsanitize=fuzzer,address,undefined probe.cpp -o probe
        WORKING_DIRECTORY ${probe_dir}
        RESULT_VARIABLE probe_result OUTPUT_QUIET ERROR_QUIET)
      if(probe_result EQUAL 0)
        set(compiler ${PV_CLANGXX})
      else()
        set(why "clang++ cannot link libFuzzer")
      endif()
    endif()
    set_property(GLOBAL PROPERTY PV_FUZZ_COMPILER "${compiler}")
    set_property(GLOBAL PROPERTY PV_FUZZ_WHY_NOT "${why}")
  endif()
  get_property(compiler GLOBAL PROPERTY PV_FUZZ_COMPILER)
  get_property(why GLOBAL PROPERTY PV_FUZZ_WHY_NOT)
  set(${out_var} "${compiler}" PARENT_SCOPE)
  set(${why_var} "${why}" PARENT_SCOPE)
endfunction()

function(pv_add_fuzz_test name)
  cmake_parse_arguments(ARG "" "TARGET;CORPUS;RUNS" "SOURCES;QT" ${ARGN})
  if(NOT ARG_QT)
    set(ARG_QT Core)
  endif()

  pv_fuzz_compiler(compiler why_not)
  if(NOT compiler)
    message(STATUS "${why_not}: ${name} is not built")
    return()
  endif()
  message(STATUS "${name} built with ${compiler}")

  set(sources ${ARG_TARGET})
  foreach(source IN LISTS ARG_SOURCES)
    list(APPEND sources ${CMAKE_SOURCE_DIR}/src/${source})
  endforeach()
  list(JOIN sources "|" sources_arg)
  list(JOIN ARG_QT "|" qt_arg)

  include(ExternalProject)
  # Not "standalone": trees built before the shared fuzz project keep a cache there.
  set(fuzz_binary_dir ${CMAKE_CURRENT_BINARY_DIR}/libfuzzer-build)
  ExternalProject_Add(${name}_build
    SOURCE_DIR ${PV_FUZZ_PROJECT_DIR}
    BINARY_DIR ${fuzz_binary_dir}
    LIST_SEPARATOR |
    CMAKE_ARGS
      -DCMAKE_CXX_COMPILER=${compiler}
      -DCMAKE_BUILD_TYPE=Debug
      -DPV_SOURCE_DIR=${CMAKE_SOURCE_DIR}
      -DPV_FUZZ_NAME=${name}
      -DPV_FUZZ_SOURCES=${sources_arg}
      -DPV_FUZZ_QT=${qt_arg}
      -DQt6_DIR=${Qt6_DIR}
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${fuzz_binary_dir}/${name})

  # New inputs go to the scratch folder named first, never into the committed corpus.
  # Inputs that fail are kept in artifacts/ for replay: <name> <file>.
  set(fuzz_work ${CMAKE_CURRENT_BINARY_DIR}/work)
  set(fuzz_artifacts ${CMAKE_CURRENT_BINARY_DIR}/artifacts)
  file(MAKE_DIRECTORY ${fuzz_work} ${fuzz_artifacts})
  add_test(NAME ${name}
    COMMAND ${fuzz_binary_dir}/${name} -runs=${ARG_RUNS} -seed=1 -max_len=4096
            -timeout=20 -rss_limit_mb=2048 -print_final_stats=1
            -artifact_prefix=${fuzz_artifacts}/
            ${fuzz_work} ${ARG_CORPUS}
    WORKING_DIRECTORY ${fuzz_artifacts})
  set_tests_properties(${name} PROPERTIES
    LABELS unit
    TIMEOUT 600
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endfunction()
