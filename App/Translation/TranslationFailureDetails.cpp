/*
 * Turns a caught exception into plain data by rethrowing it and letting the catch clauses sort it
 * by type. The caller's category is stored untouched, while message, domain, code and failure
 * reason depend on the type caught.
 */
#include "App/Translation/TranslationFailureDetails.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "App/Translation/TranslatorError.hpp"
#include "App/Translation/TranslatorRuntimeError.hpp"
#include "Platform/Translation/TranslationError.hpp"

namespace lumenvale {
namespace {

// "lumenvale::CancellationError" → "Lumenvale.CancellationError"; "std::runtime_error" → "std.runtime_error".
std::string domainOf(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so it is released with std::free, not
    // delete.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     std::free);
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    // The prefix is 11 characters long. Its "::" is written back so that the loop below turns it
    // into a dot along with the others.
    if (name.rfind("lumenvale::", 0) == 0) name.replace(0, 11, "Lumenvale::");
    for (auto at = name.find("::"); at != std::string::npos; at = name.find("::", at + 1)) name.replace(at, 2, ".");
    return name;
}

}  // namespace

TranslationFailureDetails TranslationFailureDetails::from(const std::exception_ptr& error,
                                                          TranslationFailureCategory category) {
    TranslationFailureDetails details;
    details.category = category;
    try {
        // A null pointer has to be answered before the rethrow, which is undefined for one.
        if (!error) {
            details.domain = "Lumenvale.NoError";
            return details;
        }
        // Clauses are tried in order, so our own types must stand before std::exception: they
        // derive from it and would lose their code and fixed domain there.
        std::rethrow_exception(error);
    } catch (const TranslatorError& e) {
        details.message = e.errorDescription();
        details.domain = "Lumenvale.TranslatorError";
        details.code = e.code();
        details.failureReason = e.failureReason();
    } catch (const TranslatorRuntimeError& e) {
        details.message = e.errorDescription();
        details.domain = "Lumenvale.TranslatorRuntimeError";
        details.code = e.code();
    } catch (const TranslationError& e) {
        details.message = e.message();
        details.domain = std::string(TranslationError::domain);
        details.code = e.code();
        details.failureReason = e.failureReason();
    } catch (const std::exception& e) {
        details.message = e.what();
        // typeid looks through the reference to the object's dynamic type, so a std::runtime_error
        // is not reported as std::exception.
        details.domain = domainOf(typeid(e));
    } catch (...) {
        details.message = "未知错误";
        details.domain = "Lumenvale.UnknownError";
    }
    return details;
}

}  // namespace lumenvale
