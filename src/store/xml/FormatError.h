#pragma once

#include "../Errors.h"

namespace store::xml {

// A file that is not a record set this program can read: not XML, not a
// saved record set, cut short, or of a kind it does not show.
class FormatError : public ProviderError {
public:
    using ProviderError::ProviderError;
};

} // namespace store::xml
