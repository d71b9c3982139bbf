# Z80 core speed: clock cycles per second on a busy loop with a flat 64 KiB
# memory.
tarn_assemble_z80(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/z80_bench.bin
                  SOURCE ${PROJECT_SOURCE_DIR}/bench/z80_bench.s)
add_custom_target(z80_bench_program DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/z80_bench.bin)
tarn_add_bench(z80_bench SOURCES ${PROJECT_SOURCE_DIR}/bench/z80_bench.cpp LIBS tarn_z80)
target_compile_definitions(z80_bench PRIVATE Z80_BENCH_PROGRAM="${CMAKE_CURRENT_BINARY_DIR}/z80_bench.bin")
add_dependencies(z80_bench z80_bench_program)
