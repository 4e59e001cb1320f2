#pragma once

#include <utility>

namespace quorrel {

// Holds one immutable value behind one reference, so that a fire-once latch can pass a whole
// analysis result around as a single shared_ptr<const Box<T>>.
template <class T> struct Box {
    explicit Box(T v) : value(std::move(v)) {}
    const T value;
};

} // namespace quorrel
