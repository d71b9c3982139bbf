# Archives, digests and the game-file loader.
find_package(ZLIB REQUIRED)

tarn_add_test(files_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/digest_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/inflate_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/zip_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/loader_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/filelist_test.cpp
  LIBS tarn_files ZLIB::ZLIB)

# Players' copies through the real program, made from the demo cartridge
# (which only a native build assembles).
if(NOT WIN32)
  tarn_add_test(copies_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/copies_test.cpp
    LIBS tarn_files
    DEPENDS tarn demo)
  target_include_directories(copies_test PRIVATE ${STB_INCLUDE_DIR})
  target_compile_definitions(copies_test PRIVATE
    TARN_BINARY="$<TARGET_FILE:tarn>"
    TARN_DEMO_DIR="${CMAKE_BINARY_DIR}/demo")
endif()

# Install discovery on a fake home folder (Windows has its own test, of the
# registry and the drives, in tests/windows).
if(NOT WIN32)
  tarn_add_test(install_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/install_test.cpp
    LIBS tarn_files ZLIB::ZLIB)
endif()

# libFuzzer targets for the archive code and Steam's library list, by hand only:
#   CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DTARN_FUZZ=ON -DTARN_BENCH=OFF
#   cmake --build build-fuzz --target archive_fuzz && build-fuzz/archive_fuzz -max_total_time=300
#   cmake --build build-fuzz --target vdf_fuzz && build-fuzz/vdf_fuzz -max_total_time=300
option(TARN_FUZZ "Build the fuzzers (clang only)" OFF)
if(TARN_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(archive_fuzz
    ${CMAKE_CURRENT_LIST_DIR}/archive_fuzz.cpp
    ${PROJECT_SOURCE_DIR}/src/files/zip.cpp
    ${PROJECT_SOURCE_DIR}/src/files/inflate.cpp
    ${PROJECT_SOURCE_DIR}/src/files/digest.cpp
    ${PROJECT_SOURCE_DIR}/src/files/fileio.cpp)
  target_include_directories(archive_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(archive_fuzz PRIVATE -fsanitize=fuzzer,address,undefined ${TARN_WARNINGS})
  target_link_options(archive_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(archive_fuzz PRIVATE SDL3::SDL3)

  add_executable(vdf_fuzz
    ${CMAKE_CURRENT_LIST_DIR}/vdf_fuzz.cpp
    ${PROJECT_SOURCE_DIR}/src/files/install.cpp
    ${PROJECT_SOURCE_DIR}/src/files/manifest.cpp
    ${PROJECT_SOURCE_DIR}/src/files/fileio.cpp)
  target_include_directories(vdf_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(vdf_fuzz PRIVATE -fsanitize=fuzzer,address,undefined ${TARN_WARNINGS})
  target_link_options(vdf_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(vdf_fuzz PRIVATE SDL3::SDL3)
endif()
