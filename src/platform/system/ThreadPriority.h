#pragma once

namespace quorrel::ThreadPriority {

// The nice value of the utility priority, at which pass 1 and the threads that serve it run.
constexpr int utilityNice = 10;

// Moves the calling thread down to the utility priority (never up). Linux keeps a nice value per
// thread; a refusal leaves the thread where it is.
void lowerToUtility();

} // namespace quorrel::ThreadPriority
