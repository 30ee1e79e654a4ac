# Cross-build for Windows with MinGW-w64 (i686, posix thread model).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TOOLCHAIN_PREFIX i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw.cmake)

# ctest runs the test programs under Wine's 32-bit loader, which Debian's
# wine32:i386 installs where the kernel runs 32-bit programs. Without it the
# build still works; the tests are then not run (scripts/test.sh says so).
find_program(WINE32_LOADER NAMES wine PATHS /usr/lib/wine /usr/lib/i386-linux-gnu/wine NO_DEFAULT_PATH)
if(WINE32_LOADER)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${WINE32_LOADER})
endif()
