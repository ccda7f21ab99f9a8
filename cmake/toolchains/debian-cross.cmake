# Shared by the per-architecture toolchain files beside it: Debian's cross
# compiler for TORVALUNE_CROSS_TRIPLE, the target's own C and C++ runtime
# under /usr/TRIPLE, and qemu-user to run what the build makes. Only the
# runtime is there, no library of the target's (no GTest, zlib or PNG):
# the build takes GoogleTest from its source and leaves out what needs the
# others.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${TORVALUNE_CROSS_TRIPLE}-g++)
set(CMAKE_C_COMPILER ${TORVALUNE_CROSS_TRIPLE}-gcc)
set(CMAKE_FIND_ROOT_PATH /usr/${TORVALUNE_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# No .pc file of the build machine's may stand in for the target's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${TORVALUNE_CROSS_TRIPLE}/pkgconfig)
set(CMAKE_CROSSCOMPILING_EMULATOR ${TORVALUNE_CROSS_QEMU} -L /usr/${TORVALUNE_CROSS_TRIPLE})
