# Install discovery on a crowded fake home folder.
tarn_add_bench(install_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/install_bench.cpp LIBS tarn_files)
target_compile_definitions(install_bench PRIVATE TARN_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}")
