# Cross build for 64-bit Windows with Debian's mingw-w64, posix thread flavour
# (the win32 flavour has no std::mutex, std::condition_variable or std::latch).
# KESTRANE_WINDOWS_DEPS (cache or environment) is the prefix scripts/windows builds
# the third-party libraries into; their .pc files are found there only.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_AR ${triple}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${triple}-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT KESTRANE_WINDOWS_DEPS AND DEFINED ENV{KESTRANE_WINDOWS_DEPS})
  set(KESTRANE_WINDOWS_DEPS $ENV{KESTRANE_WINDOWS_DEPS})
endif()
set(KESTRANE_WINDOWS_DEPS "${KESTRANE_WINDOWS_DEPS}" CACHE PATH "Prefix of the Windows third-party libraries")
# try_compile projects see the toolchain again, without the cache.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KESTRANE_WINDOWS_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${triple} ${KESTRANE_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
if(KESTRANE_WINDOWS_DEPS)
  set(ENV{PKG_CONFIG_LIBDIR} ${KESTRANE_WINDOWS_DEPS}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
endif()

# Statically linked: the program imports only system DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# Test programs and test discovery run through Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
