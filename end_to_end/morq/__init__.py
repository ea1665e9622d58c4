"""The built executables end to end where the C++ tests cannot run them: the Windows build
under Wine, the Linux builds of other machines under qemu-user. Each scenario is one test
method, and one CTest test (`ctest -R`); `python3 -m morq.scenarios MODULE` lists them."""
