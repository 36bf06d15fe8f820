# cmake -DCPACK=<cpack> -DBUILD_DIR=<build tree> -DOUT_DIR=<folder> -P BuildPackage.cmake
# Makes the Debian package of the build tree into a clean OUT_DIR.
file(REMOVE_RECURSE "${OUT_DIR}")
file(MAKE_DIRECTORY "${OUT_DIR}")
execute_process(
  COMMAND "${CPACK}" -G DEB -B "${OUT_DIR}" --config "${BUILD_DIR}/CPackConfig.cmake"
  WORKING_DIRECTORY "${BUILD_DIR}"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cpack failed (${result})")
endif()
file(GLOB debs "${OUT_DIR}/pinvale_*.deb")
list(LENGTH debs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "cpack made ${count} pinvale_*.deb files in ${OUT_DIR}")
endif()
message(STATUS "Package: ${debs}")
