# The four fonts of the menus and notices, compiled into the program so that
# it needs no files beside it (SIL Open Font License, texts in assets/fonts).
include(${PROJECT_SOURCE_DIR}/cmake/embed.cmake)

set(TARN_FONT_DIR ${PROJECT_SOURCE_DIR}/assets/fonts)
tarn_embed(TARGET tarn_ui SYMBOL ui_font_black_ops_one FILE ${TARN_FONT_DIR}/BlackOpsOne_400Regular.ttf)
tarn_embed(TARGET tarn_ui SYMBOL ui_font_chakra_regular FILE ${TARN_FONT_DIR}/ChakraPetch_400Regular.ttf)
tarn_embed(TARGET tarn_ui SYMBOL ui_font_chakra_semibold FILE ${TARN_FONT_DIR}/ChakraPetch_600SemiBold.ttf)
tarn_embed(TARGET tarn_ui SYMBOL ui_font_chakra_bold FILE ${TARN_FONT_DIR}/ChakraPetch_700Bold.ttf)
