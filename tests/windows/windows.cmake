# Tests of the Windows system boundary, built only for Windows and run under
# Wine by scripts/windows_test.sh: UTF-8 paths and environment texts through
# the wide-character calls, and install discovery through the registry.
tarn_add_test(windows_paths_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/paths_test.cpp
  LIBS tarn_features)

# Discovery with a stand-in game manifest that has a GOG product id (the
# game's own is not known yet); the registry keys are written with the
# system's reg tool, only into a scratch Wine prefix.
tarn_add_test(windows_install_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/install_test.cpp ${CMAKE_CURRENT_LIST_DIR}/gog_manifest.cpp
          ${PROJECT_SOURCE_DIR}/src/files/install.cpp ${PROJECT_SOURCE_DIR}/src/files/fileio.cpp
          ${PROJECT_SOURCE_DIR}/src/files/syspath.cpp ${PROJECT_SOURCE_DIR}/src/files/output.cpp
  LIBS SDL3::SDL3)
