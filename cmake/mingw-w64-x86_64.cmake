# Cross build for 64-bit Windows with Debian's mingw-w64 compilers; programs run under wine64.
# Used by scripts/build-windows.sh for the project and for the libraries it builds for it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(QOV_MINGW_HOST x86_64-w64-mingw32)
# The posix thread model: std::thread and friends, which the tests' C++ runtime uses.
set(CMAKE_C_COMPILER ${QOV_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QOV_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${QOV_MINGW_HOST}-windres)
set(CMAKE_AR ${QOV_MINGW_HOST}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${QOV_MINGW_HOST}-ranlib CACHE FILEPATH "")
set(CMAKE_OBJDUMP ${QOV_MINGW_HOST}-objdump CACHE FILEPATH "")

# Libraries and headers for the target only: the compiler's own tree and the libraries built
# for it (QOV_MINGW_DEPS); the build's own tools still come from the host.
set(QOV_MINGW_DEPS "" CACHE PATH "Install prefix of libraries built for mingw-w64")
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QOV_MINGW_DEPS QOV_WINEPREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/${QOV_MINGW_HOST} ${QOV_MINGW_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# zlib's static archive rather than its import library, so that it ends up inside the DLL.
set(ZLIB_INCLUDE_DIR /usr/${QOV_MINGW_HOST}/include CACHE PATH "")
set(ZLIB_LIBRARY /usr/${QOV_MINGW_HOST}/lib/libz.a CACHE FILEPATH "")

# Everything the compiler brings (libgcc, libstdc++, winpthread) is linked in statically: the
# DLL and the test programs need only the system's own DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")

# Test programs run under wine64 with a prefix of the build's own (made by the build script)
# and without wine's debug chatter.
set(QOV_WINEPREFIX "" CACHE PATH "WINEPREFIX for running the built programs")
if(QOV_WINEPREFIX)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      /usr/bin/env WINEPREFIX=${QOV_WINEPREFIX} WINEDEBUG=-all /usr/lib/wine/wine64)
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/env WINEDEBUG=-all /usr/lib/wine/wine64)
endif()
