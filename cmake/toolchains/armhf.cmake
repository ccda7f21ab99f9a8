# Debian armhf (little-endian, 32-bit), run under qemu-arm.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(TORVALUNE_CROSS_TRIPLE arm-linux-gnueabihf)
set(TORVALUNE_CROSS_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
