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
    ${PROJECT_SOURCE_DIR}/src/board/irq.cpp
    ${PROJECT_SOURCE_DIR}/src/board/runtime.cpp
    ${PROJECT_SOURCE_DIR}/src/board/timing.cpp
    ${PROJECT_SOURCE_DIR}/src/board/rtc.cpp
    ${PROJECT_SOURCE_DIR}/src/board/state.cpp
    ${PROJECT_SOURCE_DIR}/src/files/digest.cpp
    ${TARN_BOARD_TESTS}/board_doubles.cpp
    ${TARN_BOARD_TESTS}/bus_test.cpp
    ${TARN_BOARD_TESTS}/timing_test.cpp
    ${TARN_BOARD_TESTS}/runtime_test.cpp
    ${TARN_BOARD_TESTS}/rtc_test.cpp
  LIBS SDL3::SDL3)

# board_program_test runs the whole board (real 68000 core, video chip and
# sound board) on a small BIOS of the tests' own, assembled at build time.
tarn_assemble_m68k(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/board_bios.bin
  SOURCE ${TARN_BOARD_TESTS}/programs/board_bios.s BASE 0xC00000)
add_custom_target(board_test_programs DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/board_bios.bin)

tarn_add_test(board_program_test
  SOURCES ${TARN_BOARD_TESTS}/runtime_program_test.cpp
  LIBS tarn_board
  DEPENDS board_test_programs)
