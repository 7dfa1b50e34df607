/*
 * Opens Gumbo at run time on the first call and keeps the outcome, either the two symbols or the
 * error text, for every later call.
 */
#include "platform/html/GumboLibrary.h"

#include <dlfcn.h>
#include <mutex>

namespace verandel {

const TGumboLibrary* GumboLibrary(std::string* Why)
{
    static TGumboLibrary library;
    static std::string error;
    static std::once_flag once;
    // Concurrent first callers wait here until the one attempt ends; a failure counts as that
    // attempt and is not retried.
    std::call_once(once, [] {
        void* handle = nullptr;
        for (const char* name : {"libgumbo.so.1", "libgumbo.so"})
            if ((handle = ::dlopen(name, RTLD_NOW | RTLD_LOCAL)))
                break;
        if (!handle) {
            const char* why = ::dlerror();
            error = why ? why : "libgumbo.so.1 not found";
            return;
        }
        // The handle is not closed, so these addresses stay valid.
        library.ParseWithOptions =
            reinterpret_cast<decltype(library.ParseWithOptions)>(::dlsym(handle, "gumbo_parse_with_options"));
        library.DefaultOptions = static_cast<const GumboOptions*>(::dlsym(handle, "kGumboDefaultOptions"));
        if (!library.ParseWithOptions || !library.DefaultOptions)
            error = "libgumbo.so.1 lacks gumbo_parse_with_options or kGumboDefaultOptions";
    });
    if (!error.empty()) {
        if (Why)
            *Why = error;
        return nullptr;
    }
    return &library;
}

} // namespace verandel
