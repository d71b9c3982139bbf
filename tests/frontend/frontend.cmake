# The windowed program: pacing and audio arithmetic, and the real program in
# SDL's offscreen window with the dummy or disk audio device.
tarn_add_test(frontend_unit_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pacing_test.cpp
  LIBS tarn_frontend)

tarn_add_test(window_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_test.cpp
  LIBS tarn_files
  DEPENDS tarn demo)
target_include_directories(window_test PRIVATE ${STB_INCLUDE_DIR})
target_compile_definitions(window_test PRIVATE
  TARN_BINARY="$<TARGET_FILE:tarn>"
  TARN_DEMO_DIR="${CMAKE_BINARY_DIR}/demo")

# The picture step in SDL's offscreen window: rectangle, filters, scanlines,
# CRT looks against golden images; screenshots; run-ahead on the demo.
tarn_add_test(present_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/present_test.cpp
  LIBS tarn_frontend)
target_include_directories(present_test PRIVATE ${STB_INCLUDE_DIR})

tarn_add_test(runahead_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/runahead_test.cpp
  LIBS tarn_frontend
  DEPENDS tarn demo)
target_include_directories(runahead_test PRIVATE ${STB_INCLUDE_DIR})
target_compile_definitions(runahead_test PRIVATE
  TARN_BINARY="$<TARGET_FILE:tarn>"
  TARN_DEMO_DIR="${CMAKE_BINARY_DIR}/demo")

# The game-location prompt, in-process and through the program.
tarn_add_test(prompt_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/prompt_test.cpp
  LIBS tarn_frontend
  DEPENDS tarn demo)
target_include_directories(prompt_test PRIVATE ${STB_INCLUDE_DIR})
target_compile_definitions(prompt_test PRIVATE
  TARN_BINARY="$<TARGET_FILE:tarn>"
  TARN_DEMO_DIR="${CMAKE_BINARY_DIR}/demo")

# Controls with SDL's virtual gamepads and key events in its queue.
tarn_add_test(input_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/input_test.cpp
  LIBS tarn_frontend)

# A recorded windowed session against its headless replay.
tarn_add_test(record_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/record_test.cpp
  LIBS tarn_files
  DEPENDS tarn demo)
target_compile_definitions(record_test PRIVATE
  TARN_BINARY="$<TARGET_FILE:tarn>"
  TARN_DEMO_DIR="${CMAKE_BINARY_DIR}/demo")

tarn_add_test(bossbar_window_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bossbar_window_test.cpp
  LIBS tarn_files
  DEPENDS tarn standin)
target_include_directories(bossbar_window_test PRIVATE ${STB_INCLUDE_DIR})
target_compile_definitions(bossbar_window_test PRIVATE
  TARN_BINARY="$<TARGET_FILE:tarn>"
  TARN_STANDIN_DIR="${CMAKE_BINARY_DIR}/standin")

# Journeys through the real program: the menu crawl and the paths across
# screens.
tarn_add_test(journey_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/journey_test.cpp
  LIBS tarn_files
  DEPENDS tarn standin)
target_compile_definitions(journey_test PRIVATE
  TARN_BINARY="$<TARGET_FILE:tarn>"
  TARN_STANDIN_DIR="${CMAKE_BINARY_DIR}/standin")

# Journeys through the real program on the stand-in game, as a player walks
# them: the resume point, the records, the sound test's rumble choices.
tarn_add_test(journeys_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/journeys_test.cpp
  LIBS tarn_files
  DEPENDS tarn standin)
target_compile_definitions(journeys_test PRIVATE
  TARN_BINARY="$<TARGET_FILE:tarn>"
  TARN_STANDIN_DIR="${CMAKE_BINARY_DIR}/standin")
