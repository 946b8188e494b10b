# Cross toolchain for the Windows x64 build: Debian's mingw-w64 with the posix thread model, so
# that std::thread and std::mutex work. The runtime (libgcc, libstdc++, winpthreads) is linked
# statically, so the plug-in needs no DLL beyond those of Windows itself.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QRV_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QRV_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QRV_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QRV_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${QRV_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${QRV_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

# Libraries and headers of the target come from the mingw-w64 tree and from the codecs that
# scripts/windows builds (QRV_WINDOWS_DEPS); programs run on the build machine come from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${QRV_MINGW_TRIPLE} ${QRV_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QRV_WINDOWS_DEPS)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -s")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -s")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -s")

# As on Linux: 64-bit file offsets for fseeko and ftello, and M_PI and the other constants of
# <cmath>, which the Windows headers give only when asked.
set(CMAKE_C_FLAGS_INIT "-D_FILE_OFFSET_BITS=64 -D_USE_MATH_DEFINES")
set(CMAKE_CXX_FLAGS_INIT "-D_FILE_OFFSET_BITS=64 -D_USE_MATH_DEFINES")

# Windows programs of the build (tests, the render host) run under wine, through wine-run, which
# keeps a wine prefix of its own.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run)
