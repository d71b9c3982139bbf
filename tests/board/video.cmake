# Video chip tests. The chip is built from its own source with the test's
# stand-ins for the board globals, so these tests need nothing else of the board.
tarn_add_test(video_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/video_support.cpp
    ${CMAKE_CURRENT_LIST_DIR}/video_regs_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/video_render_test.cpp
    ${PROJECT_SOURCE_DIR}/src/board/video.cpp)
target_include_directories(video_test PRIVATE ${STB_INCLUDE_DIR})
