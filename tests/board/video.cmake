# Video chip tests. The chip is built from its own source with the test's
# stand-ins for the board globals, so these tests need nothing else of the
# board. The second program runs the same cases on the one-pixel-at-a-time
# renderer that targets without SSE2 use.
set(VIDEO_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/video_support.cpp
  ${CMAKE_CURRENT_LIST_DIR}/video_regs_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/video_render_test.cpp
  ${PROJECT_SOURCE_DIR}/src/board/video.cpp
  ${PROJECT_SOURCE_DIR}/src/board/irq.cpp)
tarn_add_test(video_test SOURCES ${VIDEO_TEST_SOURCES})
target_include_directories(video_test PRIVATE ${STB_INCLUDE_DIR})
tarn_add_test(video_scalar_test SOURCES ${VIDEO_TEST_SOURCES})
target_include_directories(video_scalar_test PRIVATE ${STB_INCLUDE_DIR})
target_compile_definitions(video_scalar_test PRIVATE TARN_VIDEO_SCALAR=1)
