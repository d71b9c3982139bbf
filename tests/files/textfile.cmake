# The one reader of the program's text files.
tarn_add_test(textfile_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/textfile_test.cpp
  LIBS tarn_files)
