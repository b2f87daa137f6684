// Browser builds only. The C++ runtime's demangler (__cxa_demangle, about
// 45 KB of code) is linked only to print the type of an exception that ends
// the program; here that type prints as its mangled name instead. The
// game's own failures are caught and logged by the engine, which names them
// itself.
#include <cstddef>

extern "C" char* __cxa_demangle(const char*, char*, size_t*, int* status) {
    if (status) *status = -2;  // "not a valid mangled name": the caller prints it as it is
    return nullptr;
}
