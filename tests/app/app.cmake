# Start-up: the command line, the game-file utilities and the program itself.
tarn_add_test(app_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/options_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/startup_test.cpp
  LIBS tarn_app
  DEPENDS tarn demo)
target_compile_definitions(app_test PRIVATE TARN_PROGRAM="$<TARGET_FILE:tarn>"
  TARN_DEMO_DIR="${CMAKE_BINARY_DIR}/demo")

# The files the program reads, damaged or hand-made, through the program.
tarn_add_test(read_files_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/read_files_test.cpp
  LIBS tarn_board
  DEPENDS tarn demo standin)
target_include_directories(read_files_test PRIVATE ${STB_INCLUDE_DIR})
target_compile_definitions(read_files_test PRIVATE
  TARN_BINARY="$<TARGET_FILE:tarn>"
  TARN_DEMO_DIR="${CMAKE_BINARY_DIR}/demo"
  TARN_STANDIN_DIR="${CMAKE_BINARY_DIR}/standin")
