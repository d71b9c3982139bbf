tarn_add_test(ui_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/font_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tr_test.cpp
  LIBS tarn_lib)
