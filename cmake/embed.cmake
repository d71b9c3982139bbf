# Turning a file into a byte array compiled into the program.
#
# Included: defines tarn_embed(TARGET t SYMBOL name FILE path), which adds a
# generated source defining
#   extern const unsigned char name[];   // the file's bytes
#   extern const std::size_t name_size;  // their count
# to target t. Run with `cmake -P` (IN, OUT, SYMBOL set): writes that source.

if(CMAKE_SCRIPT_MODE_FILE)
  file(READ "${IN}" hex HEX)
  file(SIZE "${IN}" size)
  # 32 bytes a line keeps the generated file readable and quick to compile.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
  file(WRITE "${OUT}.tmp"
    "// Generated from ${IN}; do not edit.\n"
    "#include <cstddef>\n"
    "extern const unsigned char ${SYMBOL}[];\n"
    "extern const std::size_t ${SYMBOL}_size;\n"
    "alignas(4) const unsigned char ${SYMBOL}[] = {\n${bytes}\n};\n"
    "const std::size_t ${SYMBOL}_size = ${size};\n")
  file(RENAME "${OUT}.tmp" "${OUT}")
  return()
endif()

set(TARN_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(tarn_embed)
  cmake_parse_arguments(E "" "TARGET;SYMBOL;FILE" "" ${ARGN})
  set(out ${CMAKE_BINARY_DIR}/embed/${E_SYMBOL}.cpp)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/embed)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DIN=${E_FILE} -DOUT=${out} -DSYMBOL=${E_SYMBOL}
            -P ${TARN_EMBED_SCRIPT}
    DEPENDS ${E_FILE} ${TARN_EMBED_SCRIPT}
    COMMENT "Embedding ${E_FILE}"
    VERBATIM)
  target_sources(${E_TARGET} PRIVATE ${out})
endfunction()
