# Writing files whole (the helper every player file goes through).
tarn_add_test(fileio_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fileio_test.cpp
  LIBS tarn_files)
