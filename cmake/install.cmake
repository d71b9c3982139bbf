# Installation with the platform's conventions (GNUInstallDirs) and the
# Debian package made from it by CPack:
#   bin/tarn                                  the program
#   lib/tarn/sdl3/libSDL3.so.0                SDL 3, when it is not a system library
#   share/tarn/demo/                          the demo cartridge
#   share/applications/<id>.desktop           the menu entry
#   share/icons/hicolor/<n>x<n>/apps/<id>.png the icon at 48, 128 and 256 px
#   share/metainfo/<id>.metainfo.xml          the AppStream description
#   share/man/man6/tarn.6.gz                  the manual page
#   share/doc/tarn/                           README, usage, copyright, font licences
include(GNUInstallDirs)

set(TARN_HOMEPAGE "https://quillwork.example/tarn" CACHE STRING
    "The project's home page; the metainfo's screenshots are its docs/ pictures")

# The version the program reports (--version) names the package too.
file(STRINGS ${PROJECT_SOURCE_DIR}/src/settings/options.cpp TARN_VERSION_LINE REGEX "VERSION_TEXT = \"")
string(REGEX REPLACE ".*VERSION_TEXT = \"([^\"]+)\".*" "\\1" TARN_PROGRAM_VERSION "${TARN_VERSION_LINE}")

# The program finds the demo cartridge relative to its own folder, so the
# installed tree works wherever it is unpacked (a staging folder, a package).
set(TARN_DATA_DIR ${CMAKE_INSTALL_DATADIR}/tarn)
file(RELATIVE_PATH TARN_DATA_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/tarn)
set_property(SOURCE ${PROJECT_SOURCE_DIR}/src/files/data_dir.cpp APPEND PROPERTY
             COMPILE_DEFINITIONS TARN_DATA_FROM_BIN="${TARN_DATA_FROM_BIN}")

install(TARGETS tarn RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# SDL 3 from the set-up script's cache (Debian 12 has no package of it) goes
# into the package's own library folder, found through a relative run path.
get_target_property(TARN_SDL_LIBRARY SDL3::SDL3-shared IMPORTED_LOCATION_RELEASE)
if(NOT TARN_SDL_LIBRARY)
  get_target_property(TARN_SDL_LIBRARY SDL3::SDL3-shared IMPORTED_LOCATION)
endif()
get_target_property(TARN_SDL_SONAME SDL3::SDL3-shared IMPORTED_SONAME_RELEASE)
if(NOT TARN_SDL_SONAME)
  get_target_property(TARN_SDL_SONAME SDL3::SDL3-shared IMPORTED_SONAME)
endif()
# (A folder below lib/tarn: the package's scripts then need no ldconfig.)
set(TARN_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/tarn/sdl3)
if(TARN_SDL_LIBRARY AND TARN_SDL_SONAME AND NOT TARN_SDL_LIBRARY MATCHES "^/usr/")
  file(RELATIVE_PATH TARN_LIB_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR}
       ${CMAKE_INSTALL_PREFIX}/${TARN_PRIVATE_LIBDIR})
  set_target_properties(tarn PROPERTIES INSTALL_RPATH "$ORIGIN/${TARN_LIB_FROM_BIN}")
  # Stripped like the program (CPack strips only what the build made).
  set(TARN_SDL_COPY ${CMAKE_BINARY_DIR}/private/${TARN_SDL_SONAME})
  add_custom_command(OUTPUT ${TARN_SDL_COPY}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/private
    COMMAND ${CMAKE_STRIP} --strip-unneeded --remove-section=.comment --remove-section=.note
            -o ${TARN_SDL_COPY} ${TARN_SDL_LIBRARY}
    DEPENDS ${TARN_SDL_LIBRARY}
    COMMENT "Copying SDL 3 for the package"
    VERBATIM)
  add_custom_target(private_sdl ALL DEPENDS ${TARN_SDL_COPY})
  install(FILES ${TARN_SDL_COPY} DESTINATION ${TARN_PRIVATE_LIBDIR}
          PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  set(TARN_BUNDLES_SDL ON)
endif()

install(DIRECTORY ${CMAKE_BINARY_DIR}/demo/ DESTINATION ${TARN_DATA_DIR}/demo
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

set(TARN_APP_ID com.quillwork.tarn)
install(FILES ${PROJECT_SOURCE_DIR}/assets/linux/${TARN_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size IN LISTS TARN_ICON_SIZES)
  install(FILES ${CMAKE_BINARY_DIR}/icons/${size}x${size}/${TARN_APP_ID}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/assets/linux/${TARN_APP_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/${TARN_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/${TARN_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The manual page and the changelog, compressed as Debian wants them
# (no time stamp, so the package is the same on every build).
find_program(TARN_GZIP gzip REQUIRED)
set(TARN_MAN ${CMAKE_BINARY_DIR}/man/tarn.6.gz)
set(TARN_CHANGELOG ${CMAKE_BINARY_DIR}/man/changelog.gz)
configure_file(${PROJECT_SOURCE_DIR}/assets/linux/changelog.in ${CMAKE_BINARY_DIR}/man/changelog @ONLY)
add_custom_command(OUTPUT ${TARN_MAN} ${TARN_CHANGELOG}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/docs/tarn.6 ${CMAKE_BINARY_DIR}/man/tarn.6
  COMMAND ${TARN_GZIP} -9nkf ${CMAKE_BINARY_DIR}/man/tarn.6 ${CMAKE_BINARY_DIR}/man/changelog
  DEPENDS ${PROJECT_SOURCE_DIR}/docs/tarn.6 ${CMAKE_BINARY_DIR}/man/changelog
  COMMENT "Compressing the manual page"
  VERBATIM)
add_custom_target(manual ALL DEPENDS ${TARN_MAN} ${TARN_CHANGELOG})
install(FILES ${TARN_MAN} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/usage.md
              ${PROJECT_SOURCE_DIR}/assets/linux/copyright ${TARN_CHANGELOG}
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/assets/fonts/OFL-BlackOpsOne.txt ${PROJECT_SOURCE_DIR}/assets/fonts/OFL-ChakraPetch.txt
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/fonts)

# cpack -G DEB, filed with the emulators (Debian's games section expects
# its programs in /usr/games): dpkg-shlibdeps names the system libraries the program and
# the private SDL 3 link; SDL 3 opens the display and sound libraries
# itself when it needs them, so those are recommended.
set(CPACK_PACKAGE_NAME tarn)
set(CPACK_PACKAGE_VERSION ${TARN_PROGRAM_VERSION})
set(CPACK_PACKAGE_VENDOR Quillwork)
set(CPACK_PACKAGE_CONTACT "The tarn developers <tarn@quillwork.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "native desktop port of the arcade game Tarnhelm")
set(CPACK_PACKAGE_DESCRIPTION
    "A native port of the arcade game Tarnhelm for the Vexa arcade board. It
contains none of the game's data: point it at your own copy (the PC release
files or a MAME set) and it runs the game's own program on an emulation of
the board. A demo cartridge made for the project comes with it.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION otherosfs)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${TARN_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(TARN_BUNDLES_SDL)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_INSTALL_PREFIX}/${TARN_PRIVATE_LIBDIR})
endif()
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "libx11-6, libxext6, libxcursor1, libxi6, libxfixes3, libxrandr2, libxss1, libxkbcommon0, libegl1, libgl1, libpulse0 | libasound2")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
