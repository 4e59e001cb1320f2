#pragma once

#include "catalogue/Diag.h"

#include <exception>
#include <string>

namespace quorrel {

// The log's short text for a failure caught on a worker thread and handed to the main thread.
inline std::string describeFailure(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return Diag::describe(error);
    } catch (...) {
        return "unknown";
    }
}

} // namespace quorrel
