# The stand-in game: a second cartridge beside the demo, built from the
# demo's BIOS, sound driver and generated graphics with its own game program,
# laid out in ${CMAKE_BINARY_DIR}/standin as the eight PC release files.
# Needs demo.cmake (the asset tool, the generated includes and bios.bin), which the top-level glob includes first.

set(STANDIN_SRC ${PROJECT_SOURCE_DIR}/demo/standin)
set(STANDIN_GEN ${CMAKE_BINARY_DIR}/standin_build)
set(STANDIN_OUT ${CMAKE_BINARY_DIR}/standin)
file(MAKE_DIRECTORY ${STANDIN_GEN} ${STANDIN_OUT})

add_custom_command(OUTPUT ${STANDIN_GEN}/game.bin
  COMMAND ${TARN_M68K_AS} -m68000 --register-prefix-optional -I ${STANDIN_SRC} -I ${DEMO_SRC} -I ${DEMO_GEN}
          -a=${STANDIN_GEN}/game.lst -o ${STANDIN_GEN}/game.m68k.o ${STANDIN_SRC}/game.s
  COMMAND ${TARN_M68K_LD} -Ttext=0x0 -o ${STANDIN_GEN}/game.m68k.elf ${STANDIN_GEN}/game.m68k.o
  COMMAND ${TARN_M68K_OBJCOPY} -O binary -j .text ${STANDIN_GEN}/game.m68k.elf ${STANDIN_GEN}/game.bin
  DEPENDS ${STANDIN_SRC}/game.s ${DEMO_SRC}/board.inc ${DEMO_SRC}/routines.inc ${DEMO_INCLUDES}
  COMMENT "Assembling 68000 demo/standin/game.s"
  VERBATIM)

# The demo's driver assembled with STANDIN: commands after a mode byte.
add_custom_command(OUTPUT ${STANDIN_GEN}/driver.bin
  COMMAND ${TARN_Z80_AS} --defsym STANDIN=1 -I ${DEMO_SRC} -I ${DEMO_GEN} -o ${STANDIN_GEN}/driver.z80.o ${DEMO_SRC}/driver.s
  COMMAND ${TARN_Z80_LD} -Ttext=0x0 -o ${STANDIN_GEN}/driver.z80.out ${STANDIN_GEN}/driver.z80.o
  COMMAND ${TARN_Z80_OBJCOPY} -O binary ${STANDIN_GEN}/driver.z80.out ${STANDIN_GEN}/driver.bin
  DEPENDS ${DEMO_SRC}/driver.s ${DEMO_INCLUDES}
  COMMENT "Assembling Z80 demo/driver.s for the stand-in"
  VERBATIM)

set(STANDIN_FILES
  ${STANDIN_OUT}/tarn_program.bin ${STANDIN_OUT}/tarn_bios.bin ${STANDIN_OUT}/tarn_fix.bin
  ${STANDIN_OUT}/tarn_biosfix.bin ${STANDIN_OUT}/tarn_tiles.bin ${STANDIN_OUT}/tarn_zoom.bin
  ${STANDIN_OUT}/tarn_z80.bin ${STANDIN_OUT}/tarn_adpcm.bin)
add_custom_command(OUTPUT ${STANDIN_FILES}
  COMMAND demo_assets pack-standin ${STANDIN_OUT} ${STANDIN_GEN}/game.bin ${DEMO_GEN}/bios.bin ${STANDIN_GEN}/driver.bin
  DEPENDS demo_assets ${STANDIN_GEN}/game.bin ${DEMO_GEN}/bios.bin ${STANDIN_GEN}/driver.bin
  COMMENT "Laying out the stand-in game in ${STANDIN_OUT}"
  VERBATIM)
add_custom_target(standin ALL DEPENDS ${STANDIN_FILES})
