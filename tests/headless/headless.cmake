# End-to-end runs of the built program on the demo cartridge.
tarn_add_test(headless_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/demo_run_test.cpp
  LIBS tarn_lib
  DEPENDS tarn demo)
target_compile_definitions(headless_tests PRIVATE
  TARN_BINARY="$<TARGET_FILE:tarn>"
  TARN_DEMO_DIR="${CMAKE_BINARY_DIR}/demo"
  TARN_GOLDEN_DIR="${CMAKE_CURRENT_LIST_DIR}/golden")

# The QW_ diagnostics of the headless runner, through the built program.
tarn_add_test(diag_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/diag_test.cpp
  LIBS tarn_lib
  DEPENDS tarn demo standin)
target_compile_definitions(diag_tests PRIVATE
  TARN_BINARY="$<TARGET_FILE:tarn>"
  TARN_DEMO_DIR="${CMAKE_BINARY_DIR}/demo"
  TARN_STANDIN_DIR="${CMAKE_BINARY_DIR}/standin")

# The cheats' variables and the boss bar's report on the stand-in game.
tarn_add_test(cheats_run_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cheats_run_test.cpp
  LIBS tarn_lib
  DEPENDS tarn standin)
target_compile_definitions(cheats_run_test PRIVATE
  TARN_BINARY="$<TARGET_FILE:tarn>"
  TARN_STANDIN_DIR="${CMAKE_BINARY_DIR}/standin")

# The fingerprint lines' hashes against plain reference hashes.
tarn_add_test(fingerprint_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fingerprint_test.cpp
  LIBS tarn_lib)
