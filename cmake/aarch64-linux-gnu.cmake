# Cross-compiles for Linux on 64-bit ARM (arm64); tests under qemu-aarch64.
set(TOPIC_EXPORT_TRIPLE aarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(TOPIC_EXPORT_DEBIAN_ARCHITECTURE arm64)
set(TOPIC_EXPORT_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
