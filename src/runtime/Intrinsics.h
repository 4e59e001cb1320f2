#pragma once

// The x86 vector intrinsics, for every kernel file. GCC 12's AVX-512 intrinsics start some
// results from a deliberately undefined register, which its own uninitialised-use check then
// reports wherever they are inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#ifndef __clang__ // clang has no such check, and warns of the unknown name
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#pragma GCC diagnostic pop
