# Build for 32-bit Windows with mingw-w64: cross on Debian, or on Windows
# itself with an i686 MinGW-w64 (MSYS2's MINGW32 environment) on PATH.
# The posix thread-model compilers provide std::mutex, which GoogleTest needs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(MINGW_PREFIX i686-w64-mingw32)
if(CMAKE_HOST_WIN32)
    # Windows' own MinGW-w64 uses the posix thread model under plain names
    # and finds its headers and libraries by itself.
    set(CMAKE_C_COMPILER gcc)
    set(CMAKE_CXX_COMPILER g++)
    set(CMAKE_RC_COMPILER windres)
else()
    set(CMAKE_C_COMPILER ${MINGW_PREFIX}-gcc-posix)
    set(CMAKE_CXX_COMPILER ${MINGW_PREFIX}-g++-posix)
    set(CMAKE_RC_COMPILER ${MINGW_PREFIX}-windres)

    set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_PREFIX})
    set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
    set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
    set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
    set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
endif()
