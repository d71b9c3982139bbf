tarn_add_test(features_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/profile_test.cpp
  LIBS tarn_lib)

tarn_add_test(rumble_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rumble_test.cpp
  LIBS tarn_lib)
