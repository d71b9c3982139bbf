tarn_add_test(ui_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/font_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tr_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/draw_test.cpp
  LIBS tarn_ui)

# The menus on the offscreen renderer, and the title logo's cache.
tarn_add_test(menu_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/menu_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/logo_test.cpp
  LIBS tarn_frontend
  DEPENDS standin)
target_include_directories(menu_tests PRIVATE ${STB_INCLUDE_DIR})
target_compile_definitions(menu_tests PRIVATE TARN_STANDIN_DIR="${CMAKE_BINARY_DIR}/standin")
