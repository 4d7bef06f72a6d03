#pragma once

#include <QString>
#include <typeinfo>

// Readable C++ type names ("std::runtime_error", "store::ProviderError") for
// the fatal error box. Demangles where the compiler's ABI allows it and falls
// back to the name the compiler gives.
QString readableTypeName(const std::type_info &type);

// The type of the exception being handled, for a catch (...) block.
QString currentExceptionTypeName();
