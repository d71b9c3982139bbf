# 68000 core: the conformance runner over the single-instruction vectors.
add_executable(m68k_conformance ${CMAKE_CURRENT_LIST_DIR}/m68k_conformance.cpp)
target_compile_options(m68k_conformance PRIVATE ${TARN_WARNINGS})
target_include_directories(m68k_conformance PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_compile_definitions(m68k_conformance PRIVATE TARN_DEFAULT_VECTORS="${TARN_DEFAULT_VECTORS}")
target_link_libraries(m68k_conformance PRIVATE tarn_m68k)
add_test(NAME m68000_conformance COMMAND m68k_conformance)
set_tests_properties(m68000_conformance PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)

# Behaviour the vectors do not show.
tarn_add_test(m68k_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/m68k_test.cpp LIBS tarn_m68k)
