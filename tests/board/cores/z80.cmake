# The Z80 core: conformance against the single-instruction vectors (a plain
# runner: one line per file and a closing count), and behaviour tests with
# small assembled programs.
find_package(ZLIB REQUIRED)

add_executable(z80_conformance ${PROJECT_SOURCE_DIR}/tests/board/cores/z80_conformance.cpp)
target_compile_options(z80_conformance PRIVATE ${TARN_WARNINGS})
target_include_directories(z80_conformance PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(z80_conformance PRIVATE TARN_DEFAULT_VECTORS="${TARN_DEFAULT_VECTORS}")
target_link_libraries(z80_conformance PRIVATE tarn_z80 ZLIB::ZLIB)
add_test(NAME z80_conformance COMMAND z80_conformance)
set_tests_properties(z80_conformance PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)

tarn_assemble_z80(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/z80_programs.bin
                  SOURCE ${PROJECT_SOURCE_DIR}/tests/board/cores/z80_programs.s)
add_custom_target(z80_test_programs DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/z80_programs.bin)
tarn_add_test(z80_behaviour_test
  SOURCES ${PROJECT_SOURCE_DIR}/tests/board/cores/z80_behaviour_test.cpp
  LIBS tarn_z80
  DEPENDS z80_test_programs)
target_compile_definitions(z80_behaviour_test PRIVATE
  TARN_Z80_SOURCE="${PROJECT_SOURCE_DIR}/src/board/cores/z80.cpp")
