# The windowed program: pacing and audio arithmetic, and the real program in
# SDL's offscreen window with the dummy or disk audio device.
tarn_add_test(frontend_unit_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pacing_test.cpp
  LIBS tarn_lib)

tarn_add_test(window_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_test.cpp
  LIBS tarn_lib
  DEPENDS tarn demo)
target_include_directories(window_test PRIVATE ${STB_INCLUDE_DIR})
target_compile_definitions(window_test PRIVATE
  TARN_BINARY="$<TARGET_FILE:tarn>"
  TARN_DEMO_DIR="${CMAKE_BINARY_DIR}/demo")

tarn_add_test(bossbar_window_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bossbar_window_test.cpp
  LIBS tarn_lib
  DEPENDS tarn standin)
target_include_directories(bossbar_window_test PRIVATE ${STB_INCLUDE_DIR})
target_compile_definitions(bossbar_window_test PRIVATE
  TARN_BINARY="$<TARGET_FILE:tarn>"
  TARN_STANDIN_DIR="${CMAKE_BINARY_DIR}/standin")
