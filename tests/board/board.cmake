# The board's 68000 side: bus, scheduler, runtime and calendar chip.
#
# board_unit_test builds those modules from their sources together with
# stand-ins for the video chip, the sound board and the 68000 core, so that
# instruction timing and the other chips' answers are under the test's
# control.
set(TARN_BOARD_TESTS ${CMAKE_CURRENT_LIST_DIR})

tarn_add_test(board_unit_test
  SOURCES
    ${PROJECT_SOURCE_DIR}/src/board/board.cpp
    ${PROJECT_SOURCE_DIR}/src/board/bus.cpp
    ${PROJECT_SOURCE_DIR}/src/board/runtime.cpp
    ${PROJECT_SOURCE_DIR}/src/board/timing.cpp
    ${PROJECT_SOURCE_DIR}/src/board/rtc.cpp
    ${PROJECT_SOURCE_DIR}/src/board/state.cpp
    ${TARN_BOARD_TESTS}/board_doubles.cpp
    ${TARN_BOARD_TESTS}/bus_test.cpp
    ${TARN_BOARD_TESTS}/timing_test.cpp
    ${TARN_BOARD_TESTS}/runtime_test.cpp
    ${TARN_BOARD_TESTS}/rtc_test.cpp
  LIBS SDL3::SDL3)
