tarn_add_test(features_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/profile_test.cpp
  LIBS tarn_lib)

# Game sessions on the stand-in game.
tarn_add_test(sessions_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sessions_test.cpp
  LIBS tarn_lib
  DEPENDS standin)
target_compile_definitions(sessions_test PRIVATE TARN_STANDIN_DIR="${CMAKE_BINARY_DIR}/standin")
