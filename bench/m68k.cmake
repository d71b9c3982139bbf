# 68000 core speed: instructions per second on a game-like mix.
tarn_assemble_m68k(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/m68k_bench.bin
                   SOURCE ${CMAKE_CURRENT_LIST_DIR}/m68k_bench.s)
add_custom_target(m68k_bench_program DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/m68k_bench.bin)
tarn_add_bench(m68k_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/m68k_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/m68k_classic.cpp
  LIBS tarn_m68k)
add_dependencies(m68k_bench m68k_bench_program)
target_compile_definitions(m68k_bench PRIVATE
  M68K_BENCH_PROGRAM="${CMAKE_CURRENT_BINARY_DIR}/m68k_bench.bin")
