// A small HTTPS server on 127.0.0.1 for the download tests, with a certificate it makes itself
// (an EC key and a self-signed certificate for IP 127.0.0.1, valid for a day). It runs on its own
// threads from construction to destruction and never talks to any other address.
//
//     HttpsTestServer server;
//     server.Route("/promo/auth.json", Response::Body(R"({"android": []})"));
//     dv::WebRequest::SetTrustedCertificates(server.CertificateFile());
//     auto request = dv::WebRequest::Get(server.Url("/promo/auth.json?1"));
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace servicestest {

class HttpsTestServer {
public:
    struct Response {
        int status = 200;
        std::string body;
        bool announceLength = true; // false: no Content-Length, the body ends when the connection closes
        std::string location;       // a Location header (redirects)
        bool hold = false;          // wait for Release() (or the server's end) before answering

        static Response Body(std::string body, int status = 200) {
            Response r;
            r.body = std::move(body);
            r.status = status;
            return r;
        }
        static Response Redirect(std::string location) {
            Response r;
            r.status = 302;
            r.location = std::move(location);
            return r;
        }
        Response Unannounced() && {
            announceLength = false;
            return std::move(*this);
        }
        Response Held() && {
            hold = true;
            return std::move(*this);
        }
    };

    HttpsTestServer();
    ~HttpsTestServer();
    HttpsTestServer(const HttpsTestServer&) = delete;
    HttpsTestServer& operator=(const HttpsTestServer&) = delete;

    int Port() const { return m_port; }
    // "https://127.0.0.1:<port>" + path.
    std::string Url(const std::string& path) const;
    // The server's certificate (PEM), to be trusted by the client.
    const std::filesystem::path& CertificateFile() const { return m_certFile; }

    // What a path (without its query) answers; any other path answers 404.
    void Route(const std::string& path, Response response);
    // Lets held answers go.
    void Release();
    // Requests seen for a path, and every request target (with its query) in arrival order.
    int Hits(const std::string& path) const;
    std::vector<std::string> Targets() const;

private:
    void Accept();
    void Serve(int socket);

    std::filesystem::path m_folder;
    std::filesystem::path m_certFile;
    void* m_context = nullptr; // SSL_CTX
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_acceptThread;
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_releasedFlag = false;
    std::map<std::string, Response> m_routes;
    std::map<std::string, int> m_hits;
    std::vector<std::string> m_targets;
    std::vector<std::thread> m_connections;
};

} // namespace servicestest
