// Opening an address with the operating system (the browser, the store app).
//
// Only https addresses and the store's own scheme ("market://" on Android) are opened; anything
// else (file://, javascript:, a custom scheme, an address with spaces or control characters) is
// refused with a warning. The address is handed to the system's opener as one argument, never
// through a shell.
//
// The opener itself is installed by the presentation backend (the desktop backend installs
// SDL's); with none installed the address is logged and nothing opens.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace dv {

namespace UrlOpener {

using Handler = std::function<bool(const std::string& url)>;

// The schemes that may be opened: "https" and the store's own "market".
bool IsAllowed(std::string_view url, std::string* why = nullptr);
// Opens `url` when it is allowed. False when refused, when no opener is installed, or when the
// opener failed.
bool Open(const std::string& url);
// Installs the system's opener (empty removes it).
void SetHandler(Handler handler);

} // namespace UrlOpener

} // namespace dv
