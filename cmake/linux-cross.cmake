# What every cross build for another Linux machine shares; the toolchain file of each machine
# names its GNU triple (TOPIC_EXPORT_TRIPLE), its processor, its Debian architecture
# (TOPIC_EXPORT_DEBIAN_ARCHITECTURE) and its user-mode emulator (TOPIC_EXPORT_QEMU), then
# includes this. Debian's cross compilers (GCC 12); the tests run under the emulator with the
# target's libraries.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${TOPIC_EXPORT_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${TOPIC_EXPORT_TRIPLE}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${TOPIC_EXPORT_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# The target's libraries are the cross compiler's: the machine may also hold Debian's own
# libraries for the target (libc6:arm64, for the packages' Depends), whose glibc must never meet
# the cross loader.
set(CMAKE_CROSSCOMPILING_EMULATOR ${TOPIC_EXPORT_QEMU} -L /usr/${TOPIC_EXPORT_TRIPLE}
  -E LD_LIBRARY_PATH=/usr/${TOPIC_EXPORT_TRIPLE}/lib)
