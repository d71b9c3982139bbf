tarn_add_test(features_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/profile_test.cpp
  LIBS tarn_lib)
