# Game-file benchmarks; zlib appears only as the comparison and to make the
# archives.
find_package(ZLIB REQUIRED)
tarn_add_bench(files_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/files_bench.cpp LIBS tarn_files ZLIB::ZLIB)
target_compile_definitions(files_bench PRIVATE TARN_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}")
add_executable(files_load ${CMAKE_CURRENT_LIST_DIR}/files_load.cpp)
target_compile_options(files_load PRIVATE ${TARN_WARNINGS})
target_include_directories(files_load PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(files_load PRIVATE TARN_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}")
target_link_libraries(files_load PRIVATE tarn_files ZLIB::ZLIB)
