# Helpers shared by the build's fragments.

set(TARN_WARNINGS -Wall -Wextra -Werror)

# The conformance vectors live beside the checkout; tests take the folder
# from TARN_VECTORS at run time and default to this one.
get_filename_component(TARN_DEFAULT_VECTORS "${PROJECT_SOURCE_DIR}/../shared/vectors" ABSOLUTE)

# A static library from a glob; an empty glob gives an interface library so
# that the tree builds while a core is still being written.
function(tarn_glob_library name)
  set(sources)
  foreach(pattern IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${pattern})
    list(APPEND sources ${found})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_compile_options(${name} PRIVATE ${TARN_WARNINGS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
  endif()
endfunction()

# tarn_add_test(name SOURCES a.cpp b.cpp LIBS lib... [PROPERTIES p v ...]):
# a GoogleTest program whose cases are registered with CTest one by one,
# each with the given test properties.
function(tarn_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;DEPENDS;PROPERTIES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_compile_options(${name} PRIVATE ${TARN_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    TARN_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}"
    TARN_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    TARN_DEFAULT_VECTORS="${TARN_DEFAULT_VECTORS}")
  if(TARN_SANITIZE)
    target_compile_definitions(${name} PRIVATE TARN_SANITIZED=1)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  if(CMAKE_CROSSCOMPILING)
    # Run through an emulator (Wine), each start is costly: one test per
    # program, which runs all its cases.
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT 600 ${T_PROPERTIES})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600 ${T_PROPERTIES})
  endif()
endfunction()

# tarn_add_fuzz_seeds(name SUITE Name SOURCES fuzz.cpp... LIBS lib... SEEDS folder [DEPENDS t...]):
# a libFuzzer target's entry built as an ordinary test (no libFuzzer needed)
# and run over every file of its seed folder, so that the inputs fuzzing
# found stay regression cases of every build, the sanitizer one included.
function(tarn_add_fuzz_seeds name)
  cmake_parse_arguments(F "" "SUITE;SEEDS" "SOURCES;LIBS;DEPENDS" ${ARGN})
  tarn_add_test(${name}
    SOURCES ${PROJECT_SOURCE_DIR}/tests/fuzz_seeds.cpp ${F_SOURCES}
    LIBS ${F_LIBS}
    DEPENDS ${F_DEPENDS})
  target_compile_definitions(${name} PRIVATE TARN_FUZZ_SEEDS="${F_SEEDS}" TARN_FUZZ_SUITE=${F_SUITE})
endfunction()

# tarn_add_bench(name SOURCES ... LIBS ...): a Google Benchmark program,
# built but never run by the tests.
function(tarn_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_compile_options(${name} PRIVATE ${TARN_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
endfunction()

find_program(TARN_M68K_AS m68k-linux-gnu-as REQUIRED)
find_program(TARN_M68K_LD m68k-linux-gnu-ld REQUIRED)
find_program(TARN_M68K_OBJCOPY m68k-linux-gnu-objcopy REQUIRED)
find_program(TARN_Z80_AS NAMES z80-unknown-coff-as z80-elf-as REQUIRED)
find_program(TARN_Z80_LD NAMES z80-unknown-coff-ld z80-elf-ld REQUIRED)
find_program(TARN_Z80_OBJCOPY NAMES z80-unknown-coff-objcopy z80-elf-objcopy REQUIRED)

# tarn_assemble_m68k(OUTPUT out.bin SOURCE prog.s [BASE 0x0]): a flat binary
# of a 68000 program (68000 only, big-endian words), linked at BASE.
function(tarn_assemble_m68k)
  cmake_parse_arguments(A "" "OUTPUT;SOURCE;BASE" "DEPENDS" ${ARGN})
  if(NOT A_BASE)
    set(A_BASE 0x0)
  endif()
  get_filename_component(stem ${A_OUTPUT} NAME_WE)
  set(obj ${CMAKE_CURRENT_BINARY_DIR}/${stem}.m68k.o)
  set(elf ${CMAKE_CURRENT_BINARY_DIR}/${stem}.m68k.elf)
  get_filename_component(srcdir ${A_SOURCE} DIRECTORY)
  add_custom_command(OUTPUT ${A_OUTPUT}
    COMMAND ${TARN_M68K_AS} -m68000 --register-prefix-optional -I ${srcdir} -o ${obj} ${A_SOURCE}
    COMMAND ${TARN_M68K_LD} -Ttext=${A_BASE} -o ${elf} ${obj}
    COMMAND ${TARN_M68K_OBJCOPY} -O binary -j .text -j .data ${elf} ${A_OUTPUT}
    DEPENDS ${A_SOURCE} ${A_DEPENDS}
    COMMENT "Assembling 68000 ${A_SOURCE}"
    VERBATIM)
endfunction()

# tarn_assemble_z80(OUTPUT out.bin SOURCE prog.s [BASE 0x0]): a flat Z80 binary.
function(tarn_assemble_z80)
  cmake_parse_arguments(A "" "OUTPUT;SOURCE;BASE" "DEPENDS" ${ARGN})
  if(NOT A_BASE)
    set(A_BASE 0x0)
  endif()
  get_filename_component(stem ${A_OUTPUT} NAME_WE)
  set(obj ${CMAKE_CURRENT_BINARY_DIR}/${stem}.z80.o)
  set(lnk ${CMAKE_CURRENT_BINARY_DIR}/${stem}.z80.out)
  get_filename_component(srcdir ${A_SOURCE} DIRECTORY)
  add_custom_command(OUTPUT ${A_OUTPUT}
    COMMAND ${TARN_Z80_AS} -I ${srcdir} -o ${obj} ${A_SOURCE}
    COMMAND ${TARN_Z80_LD} -Ttext=${A_BASE} -o ${lnk} ${obj}
    COMMAND ${TARN_Z80_OBJCOPY} -O binary ${lnk} ${A_OUTPUT}
    DEPENDS ${A_SOURCE} ${A_DEPENDS}
    COMMENT "Assembling Z80 ${A_SOURCE}"
    VERBATIM)
endfunction()
