# The sound board's tests: Z80 programs assembled at build time, one test
# program with the real cores and one with a stand-in YM2610.
set(SOUND_Z80_PROGRAMS driver nmi trace ymloop)
set(SOUND_Z80_BINARIES)
foreach(prog IN LISTS SOUND_Z80_PROGRAMS)
  tarn_assemble_z80(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/sound_${prog}.bin
                    SOURCE ${PROJECT_SOURCE_DIR}/tests/board/z80prog/${prog}.s)
  list(APPEND SOUND_Z80_BINARIES ${CMAKE_CURRENT_BINARY_DIR}/sound_${prog}.bin)
endforeach()
add_custom_target(sound_z80_programs DEPENDS ${SOUND_Z80_BINARIES})

# The real-core tests need the YM2610 core in the tree.
file(GLOB SOUND_YM_SOURCES ${PROJECT_SOURCE_DIR}/src/board/cores/ym2610*.cpp)
if(SOUND_YM_SOURCES)
  tarn_add_test(sound_test
    SOURCES ${PROJECT_SOURCE_DIR}/tests/board/sound_test.cpp
    LIBS tarn_board
    DEPENDS sound_z80_programs)
endif()

tarn_add_test(sound_schedule_test
  SOURCES ${PROJECT_SOURCE_DIR}/tests/board/sound_schedule_test.cpp
  LIBS tarn_board
  DEPENDS sound_z80_programs)
