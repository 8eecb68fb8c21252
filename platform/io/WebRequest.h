// Web downloads: asynchronous operations that a routine waits for.
//
//     auto request = dv::WebRequest::Get("https://example.org/auth.json?123", {.maxBytes = 1 << 20});
//     co_await request;
//     if (request->Succeeded()) Use(request->Bytes()); else Log(request->Error());
//
// Transfers run on one background thread (libcurl's multi interface, a few at a time, higher
// priority first, then in the order asked). The routines only poll `IsDone()`; everything a
// request reports is written before it is marked done and never changes afterwards.
//
// What is fetched, and how:
//   - https:// addresses only, redirects included (at most 5, to https only), with the peer's
//     certificate and host name checked against the system's trusted certificates;
//   - a connect time-out and a total time-out, and a cap on the body (a larger body, announced
//     or not, aborts the transfer);
//   - an answer other than 2xx is a failure;
//   - file:// addresses load a file of the app's data folder (IsInsideDataFolder), within the
//     same cap, on the same thread; no other file can be read this way.
// Anything else (another scheme, an address with spaces or control characters) is refused at
// once: a warning is logged and the request is done, failed, without touching the network.
#pragma once

#include "platform/core/Routine.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace dv {

struct WebRequestOptions {
    std::size_t maxBytes = 8u * 1024u * 1024u; // a larger body fails the request
    std::chrono::milliseconds connectTimeout{10000};
    std::chrono::milliseconds totalTimeout{60000};
    int priority = 0; // higher starts first (WebRequest::kPriorityHigh)
};

class WebRequest final : public AsyncOperation {
public:
    static constexpr int kPriorityNormal = 0;
    static constexpr int kPriorityHigh = 10;

    // Starts fetching `url`. Never null.
    static std::shared_ptr<WebRequest> Get(std::string url, WebRequestOptions options = {});

    // Replaces the system's trusted certificates with the PEM file `file` (empty: the system's
    // again), for requests started afterwards. The tests trust their own certificate this way;
    // the game never calls it.
    static void SetTrustedCertificates(std::filesystem::path file);
    // Requests started and not yet done.
    static int InFlightCount();

    const std::string& Url() const { return m_url; }
    // Valid once IsDone(): true when the whole body arrived.
    bool Succeeded() const { return IsDone() && m_error.empty(); }
    // Why the request failed; empty while running or after success.
    const std::string& Error() const { return m_error; }
    // The body (text or bytes); empty when the request failed.
    const std::string& Bytes() const { return m_bytes; }
    std::string_view Text() const { return m_bytes; }
    // The HTTP status of the last answer (0 for file:// loads and for transfers that got none).
    long ResponseCode() const { return m_responseCode; }
    const WebRequestOptions& Options() const { return m_options; }

    // Used by the transfer thread.
    void Finish(std::string bytes, std::string error, long responseCode);

    WebRequest(std::string url, WebRequestOptions options) : m_url(std::move(url)), m_options(options) {}

private:
    std::string m_url;
    WebRequestOptions m_options;
    std::string m_bytes;
    std::string m_error;
    long m_responseCode = 0;
};

// The scheme of an address in lower case ("https" for "HTTPS://a"); empty when it has none.
std::string UrlScheme(std::string_view url);

} // namespace dv
