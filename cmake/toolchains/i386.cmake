# Debian i386 (little-endian, 32-bit), run under qemu-i386.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TORVALUNE_CROSS_TRIPLE i686-linux-gnu)
set(TORVALUNE_CROSS_QEMU qemu-i386)
# qemu-i386 7.2's forked children spin at full load and never end (the
# others' do not): the suite leaves out its tests that fork.
set(TORVALUNE_CROSS_FORK_HANGS ON)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
