# Network play on the stand-in game: a rollback of 8 frames, the processor
# share of a session at 60 frames a second with the other player's inputs
# 100 ms late, and the longest round trip an input delay of 2 rides out
# without waiting.
if(TARN_HAVE_ENET)
  tarn_add_bench(net_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/net_bench.cpp LIBS tarn_net)
  add_dependencies(net_bench standin)
  target_compile_definitions(net_bench PRIVATE TARN_STANDIN_DIR="${CMAKE_BINARY_DIR}/standin")
endif()
