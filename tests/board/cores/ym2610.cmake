# Our YM2610 core, driven through a stand-in board.
set(TARN_YM_TESTS ${CMAKE_CURRENT_LIST_DIR})
file(GLOB TARN_YM_TEST_SOURCES CONFIGURE_DEPENDS ${TARN_YM_TESTS}/ym2610_*_test.cpp)
tarn_add_test(ym2610_test
  SOURCES ${TARN_YM_TEST_SOURCES} ${TARN_YM_TESTS}/ym2610_fake_board.cpp
  LIBS tarn_ym)
