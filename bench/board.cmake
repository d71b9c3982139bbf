# The board's 68000 side (bus, runtime, scheduler) on the real interpreter
# core, with idle stand-ins for the video chip and the sound board so that
# the figures are this side's own.
tarn_assemble_m68k(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/board_bench.bin
                   SOURCE ${CMAKE_CURRENT_LIST_DIR}/board_bench.s BASE 0xC00000)
add_custom_target(board_bench_program DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/board_bench.bin)
tarn_add_bench(board_bench
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/board_bench.cpp
    ${PROJECT_SOURCE_DIR}/src/board/board.cpp
    ${PROJECT_SOURCE_DIR}/src/board/bus.cpp
    ${PROJECT_SOURCE_DIR}/src/board/irq.cpp
    ${PROJECT_SOURCE_DIR}/src/board/runtime.cpp
    ${PROJECT_SOURCE_DIR}/src/board/timing.cpp
    ${PROJECT_SOURCE_DIR}/src/board/rtc.cpp
    ${PROJECT_SOURCE_DIR}/src/board/state.cpp
    ${PROJECT_SOURCE_DIR}/src/files/digest.cpp
  LIBS tarn_m68k SDL3::SDL3)
add_dependencies(board_bench board_bench_program)
target_compile_definitions(board_bench PRIVATE
  BOARD_BENCH_PROGRAM="${CMAKE_CURRENT_BINARY_DIR}/board_bench.bin")
