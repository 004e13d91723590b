/*
 * Turns the exception in flight, or a type's mangled name, into text for people.
 */
#include "client/core/failure_text.h"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <memory>

namespace vardant {

std::string current_failure_text() {
    try {
        // Rethrowing lets the handlers below sort the exception by type; with none being handled,
        // this ends the program through std::terminate.
        throw;
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "unknown error";
    }
}

std::string type_name(const std::type_info& type) {
    const char* name = type.name();
    int status = 0;
    // The demangler allocates with malloc, so the buffer must go back through free, not delete.
    std::unique_ptr<char, void (*)(void*)> plain(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                 std::free);
    return status == 0 && plain ? std::string(plain.get()) : std::string(name);
}

}  // namespace vardant
