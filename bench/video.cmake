# Line renderer speed, built from the chip's own source (see video_bench.cpp).
tarn_add_bench(video_bench
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/video_bench.cpp
    ${PROJECT_SOURCE_DIR}/src/board/video.cpp
    ${PROJECT_SOURCE_DIR}/src/board/irq.cpp)
