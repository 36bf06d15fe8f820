# Translations. English is the source language. `cmake --build <dir> --target
# update_translations` runs lupdate over the sources of every library into
# the .ts files; each build runs lrelease into the data folder beside the
# program (bin/translations), where it finds them as it finds its help pages.
set(pv_ts_files ${PROJECT_SOURCE_DIR}/assets/translations/pinvale_de.ts)

set(pv_translated_sources)
foreach(lib IN ITEMS pv_core pv_platform pv_common pv_sticker pv_attach_window pv_alarm pv_net pv_manager
                     pv_settings pv_app)
  get_target_property(lib_dir ${lib} SOURCE_DIR)
  get_target_property(lib_sources ${lib} SOURCES)
  foreach(source IN LISTS lib_sources)
    if(source MATCHES "\\.(cpp|h)$")
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${lib_dir}")
      list(APPEND pv_translated_sources "${source}")
    endif()
  endforeach()
endforeach()

set_source_files_properties(${pv_ts_files} PROPERTIES OUTPUT_LOCATION "${CMAKE_BINARY_DIR}/bin/translations")
qt_add_lupdate(sticker TS_FILES ${pv_ts_files} SOURCES ${pv_translated_sources}
  OPTIONS -no-obsolete -locations none)
qt_add_lrelease(sticker TS_FILES ${pv_ts_files} QM_FILES_OUTPUT_VARIABLE pv_qm_files)
install(FILES ${pv_qm_files} DESTINATION ${PV_INSTALL_DATADIR}/translations)
