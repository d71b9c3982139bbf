# The program's icon in the three sizes the hicolor theme gets, drawn at
# build time from the helm emblem (tools/icon_main.cpp).
add_executable(tarn_icon ${PROJECT_SOURCE_DIR}/tools/icon_main.cpp)
target_compile_options(tarn_icon PRIVATE ${TARN_WARNINGS})
target_include_directories(tarn_icon PRIVATE ${STB_INCLUDE_DIR})
target_link_libraries(tarn_icon PRIVATE demo_assets_lib)

set(TARN_APP_ID com.quillwork.tarn)
set(TARN_ICON_SIZES 48 128 256)
set(TARN_ICON_FILES)
foreach(size IN LISTS TARN_ICON_SIZES)
  set(icon ${CMAKE_BINARY_DIR}/icons/${size}x${size}/${TARN_APP_ID}.png)
  add_custom_command(OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
    COMMAND tarn_icon ${size} ${icon}
    DEPENDS tarn_icon
    COMMENT "Drawing the ${size} px icon"
    VERBATIM)
  list(APPEND TARN_ICON_FILES ${icon})
endforeach()
add_custom_target(icons ALL DEPENDS ${TARN_ICON_FILES})
