# Cross-building for 64-bit Windows with Debian's MinGW-w64 (the POSIX
# thread model, whose C++ runtime has std::thread and friends):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TARN_MINGW x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${TARN_MINGW}-gcc-posix ${TARN_MINGW}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${TARN_MINGW}-g++-posix ${TARN_MINGW}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${TARN_MINGW}-windres REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${TARN_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
