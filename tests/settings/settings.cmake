# The settings record and its file.
tarn_add_test(settings_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_test.cpp
  LIBS tarn_settings)

# A libFuzzer target for the settings reader, by hand only (like the archive
# fuzzer beside the file tests):
#   CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DTARN_FUZZ=ON -DTARN_BENCH=OFF
#   cmake --build build-fuzz --target config_fuzz && build-fuzz/config_fuzz -max_total_time=300
if(TARN_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(config_fuzz
    ${CMAKE_CURRENT_LIST_DIR}/config_fuzz.cpp
    ${PROJECT_SOURCE_DIR}/src/settings/settings.cpp
    ${PROJECT_SOURCE_DIR}/src/files/fileio.cpp
    ${PROJECT_SOURCE_DIR}/src/files/textfile.cpp
    ${PROJECT_SOURCE_DIR}/src/files/manifest.cpp)
  target_include_directories(config_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(config_fuzz PRIVATE -fsanitize=fuzzer,address,undefined ${TARN_WARNINGS})
  target_link_options(config_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(config_fuzz PRIVATE SDL3::SDL3)
endif()

# Its seeds (tests/settings/fuzz_seeds) run as ordinary tests in every build.
tarn_add_fuzz_seeds(config_fuzz_seeds
  SUITE ConfigFuzzSeeds
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/config_fuzz.cpp
  LIBS tarn_settings
  SEEDS ${CMAKE_CURRENT_LIST_DIR}/fuzz_seeds)
