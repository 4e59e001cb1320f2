#pragma once

#include "platform/Error.h"

#include <string>

namespace quorrel {

// The platform's corrupt-file error: data that was read but is not in the form its reader
// needs (a tokenizer vocabulary without its special tokens, a model without an image input).
class CorruptFileError : public Error {
public:
    CorruptFileError()
        : Error("The file couldn’t be opened because it isn’t in the correct format.") {}
    explicit CorruptFileError(const std::string& sentence) : Error(sentence) {}
};

} // namespace quorrel
