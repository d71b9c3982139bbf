# Tests of the demo cartridge: its asset tool on its own, and the built
# cartridge running on the emulated board.

tarn_add_test(demo_assets_test
  SOURCES ${PROJECT_SOURCE_DIR}/tests/demo/assets_test.cpp
  LIBS demo_assets_lib)

tarn_add_test(demo_cart_test
  SOURCES ${PROJECT_SOURCE_DIR}/tests/demo/cart_test.cpp
  LIBS tarn_board
  DEPENDS demo)
target_compile_definitions(demo_cart_test PRIVATE TARN_DEMO_DIR="${CMAKE_BINARY_DIR}/demo")

tarn_add_test(standin_test
  SOURCES ${PROJECT_SOURCE_DIR}/tests/demo/standin_test.cpp
  LIBS tarn_features
  DEPENDS standin demo)
target_compile_definitions(standin_test PRIVATE
  TARN_STANDIN_DIR="${CMAKE_BINARY_DIR}/standin" TARN_DEMO_DIR="${CMAKE_BINARY_DIR}/demo")
