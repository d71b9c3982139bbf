# The game features' per-frame work on the stand-in game: the boss bar's
# tracking of a full object list against one emulated frame.
tarn_add_bench(features_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/features_bench.cpp LIBS tarn_features)
add_dependencies(features_bench standin)
target_compile_definitions(features_bench PRIVATE TARN_STANDIN_DIR="${CMAKE_BINARY_DIR}/standin")
