# The picture step at 1920 x 1080 on the software renderer, and the run-ahead
# snapshot round trip.
tarn_add_bench(frontend_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/present_bench.cpp
  LIBS tarn_frontend)

tarn_add_bench(runahead_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/runahead_bench.cpp
  LIBS tarn_features)
target_compile_definitions(runahead_bench PRIVATE TARN_DEMO_DIR="${CMAKE_BINARY_DIR}/demo")
