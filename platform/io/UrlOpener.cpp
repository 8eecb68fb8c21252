/*
 * Checks an address and hands it to whatever opener is installed. Open() runs IsAllowed() first,
 * so the handler sees no address that failed the check. The handler is shared state for the whole
 * program: SetHandler() replaces it, and until one is set Open() logs the address and returns
 * false.
 */
#include "platform/io/UrlOpener.h"

#include "platform/core/Log.h"
#include "platform/io/DataFolder.h"
#include "platform/io/WebRequest.h"

namespace dv {

namespace UrlOpener {

namespace {
// The function-local static is built on first use, so SetHandler() can be called even during
// another file's static initialisation.
Handler& InstalledHandler() {
    static Handler handler;
    return handler;
}
} // namespace

bool IsAllowed(std::string_view url, std::string* why) {
    auto refuse = [why](const char* reason) {
        // Callers that need just the verdict may pass null for `why`; on success `why` is left as
        // it was.
        if (why != nullptr) {
            *why = reason;
        }
        return false;
    };
    for (const char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f) {
            return refuse("the address contains a space or a control character");
        }
    }
    const std::string scheme = UrlScheme(url);
    if (scheme == "https" || scheme == "market") {
        // Something must follow the scheme ("https:" alone opens nothing sensible).
        if (url.size() > scheme.size() + 1) {
            return true;
        }
        return refuse("the address is empty after its scheme");
    }
    return refuse("only https and store addresses are opened");
}

bool Open(const std::string& url) {
    std::string why;
    if (!IsAllowed(url, &why)) {
        Log::Warning("open address refused: " + QuoteForLog(url) + ": " + why);
        return false;
    }
    const Handler& handler = InstalledHandler();
    if (!handler) {
        Log::Info("open address: nothing here can open addresses; would open " + url);
        return false;
    }
    if (!handler(url)) {
        Log::Warning("open address: the system could not open " + url);
        return false;
    }
    Log::Info("open address: " + url);
    return true;
}

void SetHandler(Handler handler) {
    InstalledHandler() = std::move(handler);
}

} // namespace UrlOpener

} // namespace dv
