# Big-endian 64-bit Linux (s390x) cross build, run under qemu-user.
# QVL_CROSS_SYSROOT: a directory with the target's -dev packages unpacked
# (tools/cross-check.sh makes it from Debian's s390x packages).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CMAKE_C_COMPILER s390x-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER s390x-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE s390x-linux-gnu)

if(NOT QVL_CROSS_SYSROOT)
  set(QVL_CROSS_SYSROOT $ENV{QVL_CROSS_SYSROOT})
endif()
set(CMAKE_FIND_ROOT_PATH /usr/s390x-linux-gnu ${QVL_CROSS_SYSROOT} ${QVL_CROSS_SYSROOT}/usr)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
include_directories(SYSTEM ${QVL_CROSS_SYSROOT}/usr/include ${QVL_CROSS_SYSROOT}/usr/include/s390x-linux-gnu)

# Static programs: qemu runs them without a target library tree.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-s390x)
# pkg-config: tools/cross-check.sh points PKG_CONFIG_LIBDIR and
# PKG_CONFIG_SYSROOT_DIR at the unpacked tree.

