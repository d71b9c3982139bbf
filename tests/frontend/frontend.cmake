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

# Controls with SDL's virtual gamepads and key events in its queue.
tarn_add_test(input_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/input_test.cpp
  LIBS tarn_lib)

# A recorded windowed session against its headless replay.
tarn_add_test(record_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/record_test.cpp
  LIBS tarn_lib
  DEPENDS tarn demo)
target_compile_definitions(record_test PRIVATE
  TARN_BINARY="$<TARGET_FILE:tarn>"
  TARN_DEMO_DIR="${CMAKE_BINARY_DIR}/demo")
