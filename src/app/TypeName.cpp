/*
 * Turns compiler type names into readable ones with the C++ ABI demangler where <cxxabi.h> exists.
 * It falls back to the raw name when the demangler is absent or fails.
 */
#include "TypeName.h"

#include <cstdlib>
#include <memory>

#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#define MEMBER_REGISTER_HAS_CXXABI 1
#endif

namespace {

QString demangle(const char *name)
{
#ifdef MEMBER_REGISTER_HAS_CXXABI
    int status = 0;
    // The demangler allocates its result with malloc, so std::free releases it.
    std::unique_ptr<char, void (*)(void *)> readable(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    if (status == 0 && readable)
        return QString::fromUtf8(readable.get());
#endif
    return QString::fromUtf8(name);
}

} // namespace

QString readableTypeName(const std::type_info &type)
{
    return demangle(type.name());
}

QString currentExceptionTypeName()
{
#ifdef MEMBER_REGISTER_HAS_CXXABI
    if (const std::type_info *type = abi::__cxa_current_exception_type())
        return demangle(type->name());
#endif
    return QStringLiteral("unknown exception");
}
