# Checks that the source folders only reach down: every `#include "dir/..."`
# in src/<folder>/ and every pv_* library a folder's CMakeLists.txt links
# must be an edge in the table below. A new upward edge (the sticker window
# including an alarm header, say) fails the test and names the file.
#
#   cmake -DSRC_DIR=<project>/src -P CheckLayers.cmake
#
# Folders below the line are the lower layers: core is plain logic without
# widgets; platform wraps the desktop; common holds shared widgets; the
# sticker window sits on those; the other windows may use the sticker's
# pictures and host services; only app knows every window.
cmake_minimum_required(VERSION 3.25)

set(allowed_core     "")
set(allowed_platform "core")
set(allowed_common   "core;platform")
set(allowed_sticker  "core;platform;common")
set(allowed_alarm    "core;platform;common;sticker")
set(allowed_attach   "core;platform;common;sticker")
set(allowed_manager  "core;platform;common;sticker")
set(allowed_settings "core;platform;common;sticker")
set(allowed_net      "core;platform;common;sticker")
set(allowed_app      "core;platform;common;sticker;alarm;attach;manager;settings;net")

set(folders core platform common sticker alarm attach manager settings net app)
set(lib_core pv_core)
set(lib_platform pv_platform)
set(lib_common pv_common)
set(lib_sticker pv_sticker)
set(lib_alarm pv_alarm)
set(lib_attach pv_attach_window)
set(lib_manager pv_manager)
set(lib_settings pv_settings)
set(lib_net pv_net)
set(lib_app pv_app)

if(NOT SRC_DIR OR NOT IS_DIRECTORY "${SRC_DIR}")
  message(FATAL_ERROR "SRC_DIR must name the source folder")
endif()

set(faults "")
foreach(folder IN LISTS folders)
  if(NOT IS_DIRECTORY "${SRC_DIR}/${folder}")
    continue()
  endif()
  set(ok ${allowed_${folder}})
  list(APPEND ok ${folder})

  file(GLOB sources "${SRC_DIR}/${folder}/*.h" "${SRC_DIR}/${folder}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"[a-z]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[^\"]*\"([a-z]+)/.*$" "\\1" to "${line}")
      if(NOT to IN_LIST folders)
        continue()
      endif()
      if(NOT to IN_LIST ok)
        file(RELATIVE_PATH shown "${SRC_DIR}" "${source}")
        list(APPEND faults "${shown}: ${folder} -> ${to} (${line})")
      endif()
    endforeach()
  endforeach()

  # The libraries a folder links follow the same table.
  if(EXISTS "${SRC_DIR}/${folder}/CMakeLists.txt")
    file(READ "${SRC_DIR}/${folder}/CMakeLists.txt" lists)
    string(REGEX MATCHALL "target_link_libraries\\([^)]*\\)" links "${lists}")
    foreach(link IN LISTS links)
      string(REGEX MATCH "^target_link_libraries\\(([A-Za-z0-9_]+)" _ "${link}")
      # Only the folder's own libraries; executables and tools are free.
      if(NOT CMAKE_MATCH_1 MATCHES "^pv_")
        continue()
      endif()
      foreach(to IN LISTS folders)
        if(to IN_LIST ok)
          continue()
        endif()
        if(link MATCHES "[ \t\n(]${lib_${to}}([ \t\n)]|$)")
          list(APPEND faults "${folder}/CMakeLists.txt links ${lib_${to}} (${folder} -> ${to})")
        endif()
      endforeach()
    endforeach()
  endif()
endforeach()

if(faults)
  list(JOIN faults "\n  " shown)
  message(FATAL_ERROR "Edges that point up or sideways:\n  ${shown}")
endif()
message(STATUS "Every include and link points down")
