# The demo cartridge: an original program for the board (68000 BIOS and
# game, Z80 sound driver) with generated graphics and samples, laid out in
# ${CMAKE_BINARY_DIR}/demo as the eight PC release files.

add_library(demo_assets_lib STATIC ${PROJECT_SOURCE_DIR}/tools/demo_assets.cpp)
target_compile_options(demo_assets_lib PRIVATE ${TARN_WARNINGS})
target_include_directories(demo_assets_lib PUBLIC ${PROJECT_SOURCE_DIR}/tools)

add_executable(demo_assets ${PROJECT_SOURCE_DIR}/tools/demo_assets_main.cpp)
target_compile_options(demo_assets PRIVATE ${TARN_WARNINGS})
target_link_libraries(demo_assets PRIVATE demo_assets_lib)

set(DEMO_SRC ${PROJECT_SOURCE_DIR}/demo)
set(DEMO_GEN ${CMAKE_BINARY_DIR}/demo_build)
set(DEMO_OUT ${CMAKE_BINARY_DIR}/demo)
file(MAKE_DIRECTORY ${DEMO_GEN} ${DEMO_OUT})

# Tile numbers, palettes, sample addresses and tables come from the asset
# tool, so the programs and the data always agree.
set(DEMO_INCLUDES ${DEMO_GEN}/layout.inc ${DEMO_GEN}/tables.inc
                  ${DEMO_GEN}/layout_z80.inc ${DEMO_GEN}/tables_z80.inc)
add_custom_command(OUTPUT ${DEMO_INCLUDES}
  COMMAND demo_assets layout ${DEMO_GEN}
  DEPENDS demo_assets
  COMMENT "Generating the demo cartridge's layout"
  VERBATIM)

# Like tarn_assemble_m68k, with the generated includes on the search path.
function(demo_assemble_m68k name base)
  set(obj ${DEMO_GEN}/${name}.m68k.o)
  set(elf ${DEMO_GEN}/${name}.m68k.elf)
  add_custom_command(OUTPUT ${DEMO_GEN}/${name}.bin
    COMMAND ${TARN_M68K_AS} -m68000 --register-prefix-optional -I ${DEMO_SRC} -I ${DEMO_GEN}
            -o ${obj} ${DEMO_SRC}/${name}.s
    COMMAND ${TARN_M68K_LD} -Ttext=${base} -o ${elf} ${obj}
    COMMAND ${TARN_M68K_OBJCOPY} -O binary -j .text ${elf} ${DEMO_GEN}/${name}.bin
    DEPENDS ${DEMO_SRC}/${name}.s ${DEMO_SRC}/board.inc ${DEMO_SRC}/routines.inc ${DEMO_INCLUDES}
    COMMENT "Assembling 68000 demo/${name}.s"
    VERBATIM)
endfunction()

demo_assemble_m68k(game 0x0)
demo_assemble_m68k(bios 0xC00000)

add_custom_command(OUTPUT ${DEMO_GEN}/driver.bin
  COMMAND ${TARN_Z80_AS} -I ${DEMO_SRC} -I ${DEMO_GEN} -o ${DEMO_GEN}/driver.z80.o ${DEMO_SRC}/driver.s
  COMMAND ${TARN_Z80_LD} -Ttext=0x0 -o ${DEMO_GEN}/driver.z80.out ${DEMO_GEN}/driver.z80.o
  COMMAND ${TARN_Z80_OBJCOPY} -O binary ${DEMO_GEN}/driver.z80.out ${DEMO_GEN}/driver.bin
  DEPENDS ${DEMO_SRC}/driver.s ${DEMO_INCLUDES}
  COMMENT "Assembling Z80 demo/driver.s"
  VERBATIM)

set(DEMO_FILES
  ${DEMO_OUT}/tarn_program.bin ${DEMO_OUT}/tarn_bios.bin ${DEMO_OUT}/tarn_fix.bin
  ${DEMO_OUT}/tarn_biosfix.bin ${DEMO_OUT}/tarn_tiles.bin ${DEMO_OUT}/tarn_zoom.bin
  ${DEMO_OUT}/tarn_z80.bin ${DEMO_OUT}/tarn_adpcm.bin)
add_custom_command(OUTPUT ${DEMO_FILES}
  COMMAND demo_assets pack ${DEMO_OUT} ${DEMO_GEN}/game.bin ${DEMO_GEN}/bios.bin ${DEMO_GEN}/driver.bin
  DEPENDS demo_assets ${DEMO_GEN}/game.bin ${DEMO_GEN}/bios.bin ${DEMO_GEN}/driver.bin
  COMMENT "Laying out the demo cartridge in ${DEMO_OUT}"
  VERBATIM)
add_custom_target(demo ALL DEPENDS ${DEMO_FILES})
