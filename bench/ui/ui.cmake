# Text drawing speed: a screenful of menu text on the software renderer.
tarn_add_bench(ui_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/font_bench.cpp
  LIBS tarn_lib)
