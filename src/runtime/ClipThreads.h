#pragma once

#include <functional>

// The threads that share a CLIP forward pass's matrix products. Each product with a wide weight
// matrix is cut into column slices, and each slice is one single-threaded cblas_sgemm call on
// a thread of this pool (the caller takes part). OpenBLAS's own threading, whose workers wait
// for one another at every block of a product, is set to one thread; the number of threads
// working on one product is set once per process.
namespace quorrel::ClipThreads {

// The number of threads in force (the caller counted); chosen on first use.
int count();
// Sets it once, before first use (<= 0: half the cores, at most 8); later calls change
// nothing. Returns the count in force.
int setCount(int threads);

// Runs task(0) ... task(parts - 1), spread over the pool and the calling thread; returns when
// all have run. Any number of threads may call at once. `task` must not throw.
void run(int parts, const std::function<void(int)>& task);

} // namespace quorrel::ClipThreads
