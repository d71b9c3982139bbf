tarn_add_test(features_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/profile_test.cpp
  LIBS tarn_features)

tarn_add_test(rumble_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rumble_test.cpp
  LIBS tarn_features)

# The boss health bar and the cheats, on the stand-in game and (for the
# refusals) the demo cartridge.
tarn_add_test(bossbar_cheats_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bossbar_test.cpp ${CMAKE_CURRENT_LIST_DIR}/cheats_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ffwd_test.cpp
  LIBS tarn_ui
  DEPENDS standin demo)
target_compile_definitions(bossbar_cheats_test PRIVATE
  TARN_STANDIN_DIR="${CMAKE_BINARY_DIR}/standin" TARN_DEMO_DIR="${CMAKE_BINARY_DIR}/demo")

# Game sessions on the stand-in game.
find_package(ZLIB REQUIRED)
tarn_add_test(sessions_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sessions_test.cpp
  LIBS tarn_frontend ZLIB::ZLIB
  DEPENDS standin)
target_compile_definitions(sessions_test PRIVATE TARN_STANDIN_DIR="${CMAKE_BINARY_DIR}/standin")

tarn_add_test(sessions_run_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sessions_run_test.cpp
  LIBS tarn_files
  DEPENDS tarn standin demo)
target_include_directories(sessions_run_test PRIVATE ${STB_INCLUDE_DIR})
target_compile_definitions(sessions_run_test PRIVATE
  TARN_BINARY="$<TARGET_FILE:tarn>"
  TARN_STANDIN_DIR="${CMAKE_BINARY_DIR}/standin"
  TARN_DEMO_DIR="${CMAKE_BINARY_DIR}/demo")

# Boss Rush on the stand-in game. The cases share one folder of prepared
# boss states on disk, so they run one at a time.
tarn_add_test(bossrush_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bossrush_test.cpp
  LIBS tarn_frontend
  DEPENDS tarn standin demo
  PROPERTIES RESOURCE_LOCK bossrush_states)
target_include_directories(bossrush_test PRIVATE ${STB_INCLUDE_DIR})
target_compile_definitions(bossrush_test PRIVATE
  TARN_BINARY="$<TARGET_FILE:tarn>"
  TARN_STANDIN_DIR="${CMAKE_BINARY_DIR}/standin"
  TARN_DEMO_DIR="${CMAKE_BINARY_DIR}/demo")

# A libFuzzer target for the small INI files of the game features and the
# sound test (records, progress, sound names, the resume summary), by hand
# only (clang):
#   CXX=clang++ CC=clang cmake -S . -B build-fuzz -G Ninja -DTARN_FUZZ=ON -DTARN_BENCH=OFF
#   cmake --build build-fuzz --target ini_fuzz
#   build-fuzz/ini_fuzz -max_total_time=300 -close_fd_mask=2 tests/features/fuzz_seeds
if(TARN_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(ini_fuzz ${CMAKE_CURRENT_LIST_DIR}/ini_fuzz.cpp)
  target_include_directories(ini_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(ini_fuzz PRIVATE -fsanitize=fuzzer,address,undefined ${TARN_WARNINGS})
  target_link_options(ini_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(ini_fuzz PRIVATE tarn_features)
endif()
# Its seeds run as ordinary tests in every build.
tarn_add_fuzz_seeds(ini_fuzz_seeds
  SUITE IniFuzzSeeds
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ini_fuzz.cpp
  LIBS tarn_features
  SEEDS ${CMAKE_CURRENT_LIST_DIR}/fuzz_seeds)
