# Text drawing speed: a screenful of menu text on the software renderer.
tarn_add_bench(ui_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/font_bench.cpp
  LIBS tarn_ui)

# The busiest menu pages over the game picture at 1920 x 1080.
tarn_add_bench(menu_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/menu_bench.cpp
  LIBS tarn_ui)
