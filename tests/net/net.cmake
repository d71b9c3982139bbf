# Network play: the packet reader, the simulator, the greetings and the
# rollback engine in one process; two headless programs playing each other
# over 127.0.0.1.
if(TARN_HAVE_ENET)
  tarn_add_test(net_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/net_test.cpp ${CMAKE_CURRENT_LIST_DIR}/rollback_test.cpp
    LIBS tarn_net
    DEPENDS standin)
  target_include_directories(net_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/features)
  target_compile_definitions(net_test PRIVATE TARN_STANDIN_DIR="${CMAKE_BINARY_DIR}/standin")

  tarn_add_test(net_run_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/net_run_test.cpp
    LIBS tarn_net
    DEPENDS tarn standin demo)
  target_compile_definitions(net_run_test PRIVATE
    TARN_BINARY="$<TARGET_FILE:tarn>"
    TARN_STANDIN_DIR="${CMAKE_BINARY_DIR}/standin"
    TARN_DEMO_DIR="${CMAKE_BINARY_DIR}/demo")
else()
  # Without ENet the program says so.
  tarn_add_test(net_absent_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/net_absent_test.cpp
    LIBS tarn_net
    DEPENDS tarn standin)
  target_compile_definitions(net_absent_test PRIVATE
    TARN_BINARY="$<TARGET_FILE:tarn>"
    TARN_STANDIN_DIR="${CMAKE_BINARY_DIR}/standin")
endif()

# A libFuzzer target for the packet reader, by hand only (clang):
#   CXX=clang++ CC=clang cmake -S . -B build-fuzz -G Ninja -DTARN_FUZZ=ON -DTARN_BENCH=OFF
#   cmake --build build-fuzz --target net_fuzz
#   build-fuzz/net_fuzz -max_total_time=300 tests/net/fuzz_seeds
if(TARN_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(net_fuzz ${CMAKE_CURRENT_LIST_DIR}/net_fuzz.cpp)
  target_include_directories(net_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(net_fuzz PRIVATE -fsanitize=fuzzer,address,undefined ${TARN_WARNINGS})
  target_link_options(net_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(net_fuzz PRIVATE tarn_net)
endif()
# Its seeds run as ordinary tests in every build.
tarn_add_fuzz_seeds(net_fuzz_seeds
  SUITE NetFuzzSeeds
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/net_fuzz.cpp
  LIBS tarn_net
  SEEDS ${CMAKE_CURRENT_LIST_DIR}/fuzz_seeds)
