# Cross-compiles for Linux on IBM Z (s390x), a big-endian machine; tests under qemu-s390x.
set(TOPIC_EXPORT_TRIPLE s390x-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(TOPIC_EXPORT_DEBIAN_ARCHITECTURE s390x)
set(TOPIC_EXPORT_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
