# Cross-build for Windows with MinGW-w64 (x86_64, posix thread model).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TOOLCHAIN_PREFIX x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw.cmake)

# ctest runs the test programs under Wine's 64-bit loader (the wine wrapper
# on PATH picks the 32-bit loader, which cannot run here).
find_program(WINE64_LOADER NAMES wine64 PATHS /usr/lib/wine /usr/lib/x86_64-linux-gnu/wine NO_DEFAULT_PATH)
if(NOT WINE64_LOADER)
  find_program(WINE64_LOADER NAMES wine64)
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${WINE64_LOADER})
