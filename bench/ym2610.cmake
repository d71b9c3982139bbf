# Our YM2610 core: samples per second with every channel playing.
tarn_add_bench(ym2610_bench
  SOURCES ${PROJECT_SOURCE_DIR}/bench/ym2610_bench.cpp ${PROJECT_SOURCE_DIR}/tests/board/cores/ym2610_fake_board.cpp
  LIBS tarn_ym)
