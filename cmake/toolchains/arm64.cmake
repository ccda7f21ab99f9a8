# Debian arm64 (little-endian, 64-bit), run under qemu-aarch64.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(TORVALUNE_CROSS_TRIPLE aarch64-linux-gnu)
set(TORVALUNE_CROSS_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
