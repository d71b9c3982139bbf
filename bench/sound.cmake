# The whole sound board (Z80, YM2610, samples) running a busy driver.
file(GLOB SOUND_BENCH_YM_SOURCES ${PROJECT_SOURCE_DIR}/src/board/cores/ym2610*.cpp)
if(SOUND_BENCH_YM_SOURCES AND TARGET sound_z80_programs)
  tarn_add_bench(sound_bench
    SOURCES ${PROJECT_SOURCE_DIR}/bench/sound_bench.cpp
    LIBS tarn_board)
  target_compile_definitions(sound_bench PRIVATE TARN_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  add_dependencies(sound_bench sound_z80_programs)
endif()
