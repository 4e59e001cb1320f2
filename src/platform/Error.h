#pragma once

#include <stdexcept>
#include <string>

namespace quorrel {

// The base of every error this system throws. `what()` is the one sentence a user may be shown;
// `diagnosticCode()` is what the diagnostics keep of the cause: the library's own number and the
// name of its kind ("errno", "curl", "http"), or "quorrel" 0 when the error is this system's own.
class Error : public std::runtime_error {
public:
    struct Code {
        const char* domain = "quorrel";
        long value = 0;
    };

    explicit Error(const std::string& sentence) : std::runtime_error(sentence) {}
    virtual Code diagnosticCode() const noexcept { return {}; }
};

// Thrown by an operation that stopped because its stop token asked it to.
class Cancelled : public Error {
public:
    Cancelled() : Error("cancelled") {}
};

} // namespace quorrel
