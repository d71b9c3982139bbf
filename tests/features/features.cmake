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
