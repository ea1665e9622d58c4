# Cross-compiles for Linux on 32-bit ARM with hardware floating point (armhf); tests under qemu-arm.
set(TOPIC_EXPORT_TRIPLE arm-linux-gnueabihf)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(TOPIC_EXPORT_DEBIAN_ARCHITECTURE armhf)
set(TOPIC_EXPORT_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
