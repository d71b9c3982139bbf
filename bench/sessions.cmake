# Game sessions on the stand-in game: quick save and load with their file
# work, and the per-frame hooks against one emulated frame.
tarn_add_bench(sessions_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/sessions_bench.cpp LIBS tarn_features)
add_dependencies(sessions_bench standin)
target_compile_definitions(sessions_bench PRIVATE
  TARN_STANDIN_DIR="${CMAKE_BINARY_DIR}/standin" TARN_BENCH_DIR="${CMAKE_CURRENT_BINARY_DIR}")
