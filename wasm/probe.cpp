// Compiles only where the wasm32-wasi C and C++ headers are installed.
#include <bit>
#include <cstdint>
#include <cstring>
