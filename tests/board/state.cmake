# Machine snapshots: the demo cartridge's real snapshots, refused when damaged.
tarn_add_test(state_test
  SOURCES ${PROJECT_SOURCE_DIR}/tests/board/state_test.cpp
  LIBS tarn_board
  DEPENDS demo)
target_compile_definitions(state_test PRIVATE TARN_DEMO_DIR="${CMAKE_BINARY_DIR}/demo")

# A libFuzzer target for snapshot loading, by hand only (clang; the whole
# board is instrumented for coverage):
#   CXX=clang++ CC=clang cmake -S . -B build-fuzz -G Ninja -DTARN_FUZZ=ON -DTARN_SANITIZE=ON -DTARN_BENCH=OFF
#   cmake --build build-fuzz --target state_fuzz demo
#   build-fuzz/state_fuzz -max_total_time=600 -timeout=10
if(TARN_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  foreach(lib tarn_files tarn_board tarn_m68k tarn_z80 tarn_ym)
    target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link)
  endforeach()
  add_executable(state_fuzz ${CMAKE_CURRENT_LIST_DIR}/state_fuzz.cpp)
  target_include_directories(state_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(state_fuzz PRIVATE -fsanitize=fuzzer,address,undefined ${TARN_WARNINGS})
  target_link_options(state_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(state_fuzz PRIVATE tarn_board)
  target_compile_definitions(state_fuzz PRIVATE TARN_DEMO_DIR="${CMAKE_BINARY_DIR}/demo")
  add_dependencies(state_fuzz demo)
endif()

# Its seeds (tests/board/fuzz_seeds) run as ordinary tests in every build.
tarn_add_fuzz_seeds(state_fuzz_seeds
  SUITE StateFuzzSeeds
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/state_fuzz.cpp
  LIBS tarn_board
  DEPENDS demo
  SEEDS ${CMAKE_CURRENT_LIST_DIR}/fuzz_seeds)
target_compile_definitions(state_fuzz_seeds PRIVATE TARN_DEMO_DIR="${CMAKE_BINARY_DIR}/demo")
