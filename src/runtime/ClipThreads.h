#pragma once

#include <functional>

// The threads that share the CLIP forward passes of the whole process. Each product with a wide
// weight matrix is cut into slices of its packed column panels, and each slice runs on one thread
// of this pool (the caller takes part). OpenBLAS (the attention's products) is set to one thread:
// its own workers would wait for one another at every block of a product. The pool's size is set
// once per process, and its threads run at the utility priority, like the analyses they serve.
//
// The pool is one budget for every pass at once: a pass gets count() / passes in flight threads
// (at least its own), so a lone picture gets the whole pool and many pictures one thread each.
namespace quorrel::ClipThreads {

// The number of threads in force (the caller counted); chosen on first use.
int count();
// Sets it once, before first use (<= 0: the processors the process may use); later calls change
// nothing. Returns the count in force.
int setCount(int threads);

// Counts one forward pass in flight for as long as it lives.
class Pass {
public:
    Pass();
    ~Pass();
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;
};

// The threads one pass may use now: count() shared out among the passes in flight, at least 1.
int share();

// Runs task(0) ... task(parts - 1), spread over the pool and the calling thread; returns when
// all have run. With a share of 1 the calling thread runs them all. Any number of threads may
// call at once. `task` must not throw.
void run(int parts, const std::function<void(int)>& task);

} // namespace quorrel::ClipThreads
