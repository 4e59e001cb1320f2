#pragma once

#include <stdexcept>
#include <string>

namespace quorrel {

// The base of every error this system throws. `what()` is the one sentence a user may be shown.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& sentence) : std::runtime_error(sentence) {}
};

// Thrown by an operation that stopped because its stop token asked it to.
class Cancelled : public Error {
public:
    Cancelled() : Error("cancelled") {}
};

} // namespace quorrel
