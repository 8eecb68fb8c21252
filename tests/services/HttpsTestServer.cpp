/*
 * Runs a TLS server on the loopback address inside the test process. The constructor makes a
 * certificate, binds a port and starts the accepting thread, which gives each connection a thread
 * of its own that reads one request, answers it and closes. Routes, hit counts, targets, the
 * release flag and the connection list are shared between those threads and the test, under one
 * mutex. Shutting down depends on order: stop flag, release of held answers, accepting thread,
 * connection threads, and only then the listener and the TLS context they use.
 */
#include "tests/services/HttpsTestServer.h"

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <random>

namespace servicestest {

namespace {

// The certificate is passed as both issuer and subject because it signs itself. X509_add_ext
// stores a copy, so the extension is freed here; -1 appends it at the end.
void AddExtension(X509* cert, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (ext == nullptr) {
        throw std::runtime_error("test server: cannot make a certificate extension");
    }
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// A self-signed certificate for 127.0.0.1 and its key, in the server context; the certificate
// is also written to `certFile` for the client to trust.
SSL_CTX* MakeContext(const std::filesystem::path& certFile) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    if (key == nullptr || cert == nullptr) {
        throw std::runtime_error("test server: cannot make a key");
    }
    // The field counts from zero, so 2 means X.509 version 3, the version that allows extensions.
    X509_set_version(cert, 2);
    // The mask keeps 31 bits, so the serial number cannot come out negative.
    ASN1_INTEGER_set(X509_get_serialNumber(cert), static_cast<long>(std::random_device{}() & 0x7fffffff));
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, key);
    // This pointer refers to the name inside the certificate, so adding the entry changes the
    // certificate directly; it must not be freed.
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    X509_set_issuer_name(cert, name);
    AddExtension(cert, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(cert, NID_key_usage, "critical,digitalSignature,keyCertSign");
    // Clients match an IP address in a URL against this entry, so it has to agree with the host
    // that Url() writes.
    AddExtension(cert, NID_subject_alt_name, "IP:127.0.0.1");
    // The signature covers everything set above, so signing has to come last.
    X509_sign(cert, key, EVP_sha256());

    std::FILE* out = std::fopen(certFile.c_str(), "wb");
    if (out == nullptr) {
        throw std::runtime_error("test server: cannot write the certificate");
    }
    PEM_write_X509(out, cert);
    std::fclose(out);

    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(context, cert);
    SSL_CTX_use_PrivateKey(context, key);
    // The context holds its own references to both, so they outlive these calls. The caller owns
    // the returned context.
    X509_free(cert);
    EVP_PKEY_free(key);
    return context;
}

// SSL_write takes an int length and may accept less than offered, so the text goes out in pieces
// of at most 64 KiB and advances by what was really written. A 9 MiB body needs at least 144
// calls.
bool WriteAll(SSL* ssl, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const int chunk = static_cast<int>(std::min<size_t>(bytes.size() - sent, 64 * 1024));
        const int written = SSL_write(ssl, bytes.data() + sent, chunk);
        if (written <= 0) {
            return false; // the client gave up (a cap or a time-out on its side)
        }
        sent += static_cast<size_t>(written);
    }
    return true;
}

} // namespace

HttpsTestServer::HttpsTestServer() {
    // A client that aborts mid-body must not kill the test program through SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    m_folder = std::filesystem::temp_directory_path() / ("duskvale-https-" + std::to_string(::getpid()) +
                                                         "-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(m_folder);
    m_certFile = m_folder / "server.pem";
    m_context = MakeContext(m_certFile);

    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, which getsockname then reads back for Url().
    address.sin_port = 0;
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 16) != 0) {
        throw std::runtime_error("test server: cannot listen on 127.0.0.1");
    }
    socklen_t length = sizeof address;
    ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    // Started last, because the thread uses the listener and the context at once. The socket is
    // already listening, so a client may connect as soon as the constructor returns.
    m_acceptThread = std::thread([this] { Accept(); });
}

HttpsTestServer::~HttpsTestServer() {
    // Set before Release(), so a held connection that wakes up sees the stop and closes without
    // answering.
    m_stop.store(true);
    Release();
    if (m_acceptThread.joinable()) {
        m_acceptThread.join();
    }
    // The accepting thread has ended, so the list can no longer grow. The threads are joined
    // outside the lock because Serve() takes the same mutex and would otherwise deadlock.
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(m_mutex);
        connections.swap(m_connections);
    }
    for (std::thread& connection : connections) {
        connection.join();
    }
    ::close(m_listener);
    SSL_CTX_free(static_cast<SSL_CTX*>(m_context));
    std::error_code ec;
    std::filesystem::remove_all(m_folder, ec);
}

std::string HttpsTestServer::Url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(m_port) + path;
}

void HttpsTestServer::Route(const std::string& path, Response response) {
    std::lock_guard lock(m_mutex);
    m_routes[path] = std::move(response);
}

// The flag stays set, so held routes asked for after this call answer without waiting. Changing it
// under the mutex keeps a waiting thread from missing the wake-up.
void HttpsTestServer::Release() {
    {
        std::lock_guard lock(m_mutex);
        m_releasedFlag = true;
    }
    m_released.notify_all();
}

int HttpsTestServer::Hits(const std::string& path) const {
    std::lock_guard lock(m_mutex);
    auto it = m_hits.find(path);
    return it == m_hits.end() ? 0 : it->second;
}

std::vector<std::string> HttpsTestServer::Targets() const {
    std::lock_guard lock(m_mutex);
    return m_targets;
}

void HttpsTestServer::Accept() {
    while (!m_stop.load()) {
        pollfd waiting{m_listener, POLLIN, 0};
        // The 50 ms limit lets the loop notice the stop flag; a bare accept() could block the
        // destructor's join for good.
        if (::poll(&waiting, 1, 50) <= 0) {
            continue;
        }
        const int socket = ::accept(m_listener, nullptr, nullptr);
        if (socket < 0) {
            continue;
        }
        // Five seconds per read or write, so a silent client cannot hold up its thread, and with
        // it the destructor, forever.
        timeval limit{5, 0};
        ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        std::lock_guard lock(m_mutex);
        m_connections.emplace_back([this, socket] { Serve(socket); });
    }
}

void HttpsTestServer::Serve(int socket) {
    SSL* ssl = SSL_new(static_cast<SSL_CTX*>(m_context));
    SSL_set_fd(ssl, socket);
    // A connection whose handshake fails leaves no hit and no target.
    if (SSL_accept(ssl) == 1) {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16 * 1024) {
            const int got = SSL_read(ssl, buffer, sizeof buffer);
            if (got <= 0) {
                break;
            }
            request.append(buffer, static_cast<size_t>(got));
        }
        // "GET /path?query HTTP/1.1"
        const size_t first = request.find(' ');
        // For "GET /promo/a.png?123 HTTP/1.1" the spaces are at 3 and 20, so the target is the 16
        // characters between them and the path is "/promo/a.png".
        const size_t second = first == std::string::npos ? std::string::npos : request.find(' ', first + 1);
        if (second != std::string::npos) {
            const std::string target = request.substr(first + 1, second - first - 1);
            const std::string path = target.substr(0, target.find('?'));
            Response response;
            bool found = false;
            {
                // Counted before any holding, so Hits() already includes a request that still
                // waits. The response is copied, so the lock is not kept while sending.
                std::lock_guard lock(m_mutex);
                m_targets.push_back(target);
                ++m_hits[path];
                auto it = m_routes.find(path);
                if (it != m_routes.end()) {
                    response = it->second;
                    found = true;
                }
            }
            if (!found) {
                response.status = 404;
                response.body = "not found";
            }
            if (response.hold) {
                std::unique_lock lock(m_mutex);
                m_released.wait(lock, [this] { return m_releasedFlag || m_stop.load(); });
            }
            if (!m_stop.load()) {
                std::string head =
                    "HTTP/1.1 " + std::to_string(response.status) + " X\r\nConnection: close\r\n";
                if (response.announceLength) {
                    head += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
                }
                if (!response.location.empty()) {
                    head += "Location: " + response.location + "\r\n";
                }
                head += "\r\n";
                if (WriteAll(ssl, head)) {
                    WriteAll(ssl, response.body);
                }
            }
        }
        SSL_shutdown(ssl);
    }
    // SSL_free does not close a descriptor given through SSL_set_fd, so the socket is closed
    // separately.
    SSL_free(ssl);
    ::close(socket);
}

} // namespace servicestest
