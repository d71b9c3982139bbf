# Archives, digests and the game-file loader.
find_package(ZLIB REQUIRED)

tarn_add_test(files_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/digest_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/inflate_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/zip_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/loader_test.cpp
  LIBS tarn_lib ZLIB::ZLIB)
