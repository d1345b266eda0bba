# 32-bit big-endian PowerPC Linux cross build, run under qemu-user. Only the
# parts that need no outside library are built (QVL_HOST_ONLY).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR powerpc)
set(CMAKE_C_COMPILER powerpc-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER powerpc-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE powerpc-linux-gnu)
set(CMAKE_FIND_ROOT_PATH /usr/powerpc-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# A program at a fixed address, as the home machine's are: Debian's compiler
# makes position-independent code by default, which costs a table load for
# every global and throws the measured counts off.
set(CMAKE_C_FLAGS_INIT "-fno-pie")
set(CMAKE_CXX_FLAGS_INIT "-fno-pie")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -no-pie")
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-ppc)
set(QVL_HOST_ONLY ON CACHE BOOL "" FORCE)
# qemu's 32-bit models reject the C library's sine/cosine (see the file).
set(QVL_QEMU_PPC_MATH ON CACHE BOOL "" FORCE)
