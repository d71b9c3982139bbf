# End-to-end runs of the built program on the demo cartridge.
tarn_add_test(headless_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/demo_run_test.cpp
  LIBS tarn_headless
  DEPENDS tarn demo)
target_compile_definitions(headless_tests PRIVATE
  TARN_BINARY="$<TARGET_FILE:tarn>"
  TARN_DEMO_DIR="${CMAKE_BINARY_DIR}/demo"
  TARN_GOLDEN_DIR="${CMAKE_CURRENT_LIST_DIR}/golden")

# The QW_ diagnostics of the headless runner, through the built program.
tarn_add_test(diag_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/diag_test.cpp
  LIBS tarn_headless
  DEPENDS tarn demo standin)
target_compile_definitions(diag_tests PRIVATE
  TARN_BINARY="$<TARGET_FILE:tarn>"
  TARN_DEMO_DIR="${CMAKE_BINARY_DIR}/demo"
  TARN_STANDIN_DIR="${CMAKE_BINARY_DIR}/standin")

# The cheats' variables and the boss bar's report on the stand-in game.
tarn_add_test(cheats_run_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cheats_run_test.cpp
  LIBS tarn_files
  DEPENDS tarn standin)
target_compile_definitions(cheats_run_test PRIVATE
  TARN_BINARY="$<TARGET_FILE:tarn>"
  TARN_STANDIN_DIR="${CMAKE_BINARY_DIR}/standin")

# The fingerprint lines' hashes against plain reference hashes.
tarn_add_test(fingerprint_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fingerprint_test.cpp
  LIBS tarn_features)

# A libFuzzer target for the headless runner's input script and input log,
# by hand only (clang):
#   CXX=clang++ CC=clang cmake -S . -B build-fuzz -G Ninja -DTARN_FUZZ=ON -DTARN_BENCH=OFF
#   cmake --build build-fuzz --target input_fuzz
#   build-fuzz/input_fuzz -max_total_time=300 -close_fd_mask=2 tests/headless/fuzz_seeds
if(TARN_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(input_fuzz ${CMAKE_CURRENT_LIST_DIR}/input_fuzz.cpp)
  target_include_directories(input_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(input_fuzz PRIVATE -fsanitize=fuzzer,address,undefined ${TARN_WARNINGS})
  target_link_options(input_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(input_fuzz PRIVATE tarn_headless)
endif()
# Its seeds run as ordinary tests in every build.
tarn_add_fuzz_seeds(input_fuzz_seeds
  SUITE InputFuzzSeeds
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/input_fuzz.cpp
  LIBS tarn_headless
  SEEDS ${CMAKE_CURRENT_LIST_DIR}/fuzz_seeds)

# The runner's input files read from their text.
tarn_add_test(headless_input_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/input_test.cpp
  LIBS tarn_headless)
