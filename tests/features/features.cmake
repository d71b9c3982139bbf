tarn_add_test(features_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/profile_test.cpp
  LIBS tarn_lib)

tarn_add_test(rumble_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rumble_test.cpp
  LIBS tarn_lib)

# The boss health bar and the cheats, on the stand-in game and (for the
# refusals) the demo cartridge.
tarn_add_test(bossbar_cheats_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bossbar_test.cpp ${CMAKE_CURRENT_LIST_DIR}/cheats_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ffwd_test.cpp
  LIBS tarn_lib
  DEPENDS standin demo)
target_compile_definitions(bossbar_cheats_test PRIVATE
  TARN_STANDIN_DIR="${CMAKE_BINARY_DIR}/standin" TARN_DEMO_DIR="${CMAKE_BINARY_DIR}/demo")

# Game sessions on the stand-in game.
tarn_add_test(sessions_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sessions_test.cpp
  LIBS tarn_lib
  DEPENDS standin)
target_compile_definitions(sessions_test PRIVATE TARN_STANDIN_DIR="${CMAKE_BINARY_DIR}/standin")

tarn_add_test(sessions_run_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sessions_run_test.cpp
  LIBS tarn_lib
  DEPENDS tarn standin demo)
target_include_directories(sessions_run_test PRIVATE ${STB_INCLUDE_DIR})
target_compile_definitions(sessions_run_test PRIVATE
  TARN_BINARY="$<TARGET_FILE:tarn>"
  TARN_STANDIN_DIR="${CMAKE_BINARY_DIR}/standin"
  TARN_DEMO_DIR="${CMAKE_BINARY_DIR}/demo")

# Boss Rush on the stand-in game. The cases share one folder of prepared
# boss states on disk, so they run one at a time.
tarn_add_test(bossrush_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bossrush_test.cpp
  LIBS tarn_lib
  DEPENDS tarn standin demo
  PROPERTIES RESOURCE_LOCK bossrush_states)
target_include_directories(bossrush_test PRIVATE ${STB_INCLUDE_DIR})
target_compile_definitions(bossrush_test PRIVATE
  TARN_BINARY="$<TARGET_FILE:tarn>"
  TARN_STANDIN_DIR="${CMAKE_BINARY_DIR}/standin"
  TARN_DEMO_DIR="${CMAKE_BINARY_DIR}/demo")
