# Debian s390x (big-endian, 64-bit), run under qemu-s390x.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(TORVALUNE_CROSS_TRIPLE s390x-linux-gnu)
set(TORVALUNE_CROSS_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
