/*
 * Fetches https addresses and local files in the background and delivers each outcome through
 * WebRequest::Finish(). Get() checks the address on the calling thread, then queues a Job; one
 * transfer thread, started by the first Job, reads files itself and drives web transfers through a
 * single curl multi handle. The mutex guards the queue, the certificate path and the order
 * counter, while the list of active transfers belongs to the transfer thread alone. Failures,
 * refusals and shutdown also end in Finish(), so a caller gets a finished request with an error
 * instead of a null pointer.
 */
#include "platform/io/WebRequest.h"

#include "platform/core/Log.h"
#include "platform/io/DataFolder.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

namespace dv {

std::string UrlScheme(std::string_view url) {
    const size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) {
        return {};
    }
    std::string scheme;
    for (size_t i = 0; i < colon; ++i) {
        const char c = url[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!letter && !(i > 0 && other)) {
            return {};
        }
        scheme += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return scheme;
}

// Stores the outcome and marks the request done. MarkDone() must stay last, so that the fields are
// complete before the request counts as finished. An error drops the bytes, so a partial body or a
// server's error page is not mistaken for a result.
void WebRequest::Finish(std::string bytes, std::string error, long responseCode) {
    if (!error.empty()) {
        bytes.clear();
    }
    m_bytes = std::move(bytes);
    m_error = std::move(error);
    m_responseCode = responseCode;
    MarkDone();
}

namespace {

constexpr int kMaxActiveTransfers = 4;
constexpr long kMaxRedirects = 5;

struct Job {
    std::shared_ptr<WebRequest> request;
    std::filesystem::path file; // for file:// loads; empty for web transfers
    // A copy taken when the job is queued, so a later change of the certificate file affects new
    // jobs and the transfer thread can read this one without the lock.
    std::string trustedCertificates;
    // Queue position, used to break ties between equal priorities.
    uint64_t order = 0;
};

// One web transfer under way. Curl keeps raw pointers to this object and to its error buffer, so
// it must stay at the same address until its easy handle is cleaned up; that is why it is held by
// unique_ptr and not stored directly in a vector.
struct Transfer {
    Job job;
    CURL* easy = nullptr;
    std::string body;
    bool tooLarge = false;
    char errorText[CURL_ERROR_SIZE] = {};
};

std::string TooLargeMessage(size_t maxBytes) {
    return "the body is larger than the cap of " + std::to_string(maxBytes) + " bytes";
}

// Called by curl for each piece of the body. The cap is tested before appending, so the stored
// body never exceeds it: with a cap of 100 and 90 bytes held, a piece of 10 is kept and a piece of
// 11 aborts. The flag lets Completed() tell this abort from other write errors.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    if (transfer->body.size() + bytes > transfer->job.request->Options().maxBytes) {
        transfer->tooLarge = true;
        return 0; // aborts the transfer (CURLE_WRITE_ERROR)
    }
    transfer->body.append(data, bytes);
    return bytes;
}

void LoadFile(const Job& job) {
    const size_t maxBytes = job.request->Options().maxBytes;
    std::ifstream in(job.file, std::ios::binary);
    if (!in) {
        job.request->Finish({}, "cannot open " + job.file.string(), 0);
        return;
    }
    std::string bytes;
    char chunk[64 * 1024];
    // The last read usually comes up short and sets the end-of-file and fail bits, yet its bytes
    // still count, so gcount() is appended before the loop tests the stream again. An empty file
    // passes through once and finishes with no bytes and no error.
    while (in) {
        in.read(chunk, sizeof chunk);
        bytes.append(chunk, static_cast<size_t>(in.gcount()));
        // Checked after each chunk, so an oversized file is given up at most 64 KiB past the cap
        // instead of being read whole.
        if (bytes.size() > maxBytes) {
            job.request->Finish({}, TooLargeMessage(maxBytes), 0);
            return;
        }
    }
    // Reaching the end also sets the fail bit, so bad() is what singles out a real read error.
    if (in.bad()) {
        job.request->Finish({}, "cannot read " + job.file.string(), 0);
        return;
    }
    job.request->Finish(std::move(bytes), {}, 0);
}

// The transfer thread and its queue. Made on the first request; the program's exit stops it,
// failing whatever is still under way.
class Transfers {
public:
    static Transfers& Get() {
        static Transfers transfers;
        return transfers;
    }

    void Add(Job job) {
        {
            std::lock_guard lock(m_mutex);
            // Number, certificate path and queue entry are set under one lock, so order numbers
            // match the order of arrival even with several calling threads.
            job.order = m_nextOrder++;
            job.trustedCertificates = m_trustedCertificates;
            m_pending.push_back(std::move(job));
            ++m_inFlight;
            // Tested under the lock, so two first requests arriving together cannot both start a
            // thread.
            if (!m_thread.joinable()) {
                m_thread = std::thread([this] { Run(); });
            }
        }
        // The transfer thread may be sleeping in curl_multi_poll(); this wakes it so the new job
        // need not wait for the poll to time out.
        curl_multi_wakeup(m_multi);
    }

    void SetTrustedCertificates(std::string file) {
        std::lock_guard lock(m_mutex);
        m_trustedCertificates = std::move(file);
    }

    int InFlight() const { return m_inFlight.load(); }

    ~Transfers() {
        // The order matters: set the flag, wake the thread, join it, and only then free the multi
        // handle that the thread uses until its last step. Run() finishes the remaining requests
        // before it returns.
        m_stop.store(true);
        curl_multi_wakeup(m_multi);
        if (m_thread.joinable()) {
            m_thread.join();
        }
        curl_multi_cleanup(m_multi);
        curl_global_cleanup();
    }

private:
    Transfers() {
        // Global setup has to come before other curl calls. The static in Get() runs this
        // constructor once.
        curl_global_init(CURL_GLOBAL_DEFAULT);
        m_multi = curl_multi_init();
    }

    // Takes the waiting jobs that may start now, best priority first, then oldest first.
    std::vector<Job> TakeStartable(size_t freeSlots) {
        std::lock_guard lock(m_mutex);
        // Sorted again on each pass, since new jobs are appended at the end. Priorities 1, 5, 5
        // queued as orders 0, 1, 2 come out as orders 1, 2, 0.
        std::stable_sort(m_pending.begin(), m_pending.end(), [](const Job& a, const Job& b) {
            if (a.request->Priority() != b.request->Priority()) {
                return a.request->Priority() > b.request->Priority();
            }
            return a.order < b.order;
        });
        std::vector<Job> out;
        auto it = m_pending.begin();
        while (it != m_pending.end()) {
            const bool isFile = !it->file.empty();
            if (isFile || out.size() < freeSlots) {
                if (!isFile) {
                    --freeSlots;
                }
                out.push_back(std::move(*it));
                it = m_pending.erase(it);
            } else {
                ++it;
            }
        }
        return out;
    }

    // Sets up one https transfer and hands it to the multi handle; Run() then moves it forward.
    // When setup fails the request is finished at once through Done() and the transfer never
    // enters m_active.
    void Start(Job job) {
        auto transfer = std::make_unique<Transfer>();
        transfer->job = std::move(job);
        CURL* easy = curl_easy_init();
        if (easy == nullptr) {
            Done(*transfer, "the transfer could not be set up", 0);
            return;
        }
        transfer->easy = easy;
        const WebRequest& request = *transfer->job.request;
        curl_easy_setopt(easy, CURLOPT_URL, request.Url().c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
        // Redirects get their own protocol limit, so an https address cannot lead on to plain http
        // or another scheme.
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!transfer->job.trustedCertificates.empty()) {
            curl_easy_setopt(easy, CURLOPT_CAINFO, transfer->job.trustedCertificates.c_str());
            // With a certificate file set, the default certificate directory is switched off so
            // that the file alone decides which authorities are accepted.
            curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
        }
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(request.Options().connectTimeout.count()));
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request.Options().totalTimeout.count()));
        // Lets curl give up early when the server announces a length above the cap; OnBody()
        // covers bodies that arrive without a length.
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                         static_cast<curl_off_t>(request.Options().maxBytes));
        // Keeps curl from using signals for its timeouts, which is unsuitable in a program with
        // several threads.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_USERAGENT, "Duskvale");
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
        // Curl writes its detailed message here; the buffer starts empty, which Completed() uses
        // to see whether there is one.
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorText);
        curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
        if (curl_multi_add_handle(m_multi, easy) != CURLM_OK) {
            Done(*transfer, "the transfer could not be started", 0);
            return;
        }
        m_active.push_back(std::move(transfer));
    }

    // Ends a transfer: releases the curl handle if there is one, then finishes the request and
    // lowers the count. The handle leaves the multi handle before it is cleaned up, as curl
    // requires. The transfer itself stays in m_active, so removing it is up to the caller.
    void Done(Transfer& transfer, std::string error, long code) {
        if (transfer.easy != nullptr) {
            curl_multi_remove_handle(m_multi, transfer.easy);
            curl_easy_cleanup(transfer.easy);
            transfer.easy = nullptr;
        }
        transfer.job.request->Finish(std::move(transfer.body), std::move(error), code);
        --m_inFlight;
    }

    void Completed(CURL* easy, CURLcode result) {
        auto it =
            std::find_if(m_active.begin(), m_active.end(), [easy](const auto& t) { return t->easy == easy; });
        if (it == m_active.end()) {
            return;
        }
        Transfer& transfer = **it;
        long code = 0;
        // Must be read before Done() destroys the handle.
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
        const size_t maxBytes = transfer.job.request->Options().maxBytes;
        std::string error;
        // The cap comes first because an abort by OnBody() arrives as a plain write error, whose
        // text would hide the real reason.
        if (transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
            error = TooLargeMessage(maxBytes);
        } else if (result != CURLE_OK) {
            // Curl's own message for this transfer is more exact than the general text for the
            // code, but it is not always filled in.
            error = transfer.errorText[0] != '\0' ? transfer.errorText : curl_easy_strerror(result);
        } else if (code < 200 || code > 299) {
            // Curl reports success for any complete answer, so a 404 ends up here and its body is
            // dropped by Finish().
            error = "the server answered " + std::to_string(code);
        }
        Done(transfer, std::move(error), code);
        m_active.erase(it);
    }

    // The transfer thread's loop: take jobs, let curl move data, collect finished transfers, then
    // sleep until there is network activity, a wakeup or 100 ms have passed. After the stop flag
    // it fails active transfers first, then the jobs still waiting.
    void Run() {
        while (!m_stop.load()) {
            // The min() keeps the unsigned subtraction from wrapping; 3 active transfers leave 1
            // slot.
            const size_t free = kMaxActiveTransfers - std::min<size_t>(m_active.size(), kMaxActiveTransfers);
            for (Job& job : TakeStartable(free)) {
                if (!job.file.empty()) {
                    LoadFile(job);
                    --m_inFlight;
                } else {
                    Start(std::move(job));
                }
            }
            int running = 0;
            curl_multi_perform(m_multi, &running);
            int left = 0;
            // One perform call can complete several transfers, so the message queue is emptied on
            // each pass.
            while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
                if (message->msg == CURLMSG_DONE) {
                    Completed(message->easy_handle, message->data.result);
                }
            }
            curl_multi_poll(m_multi, nullptr, 0, 100, nullptr);
        }
        for (auto& transfer : m_active) {
            Done(*transfer, "the program is shutting down", 0);
        }
        m_active.clear();
        std::lock_guard lock(m_mutex);
        for (Job& job : m_pending) {
            job.request->Finish({}, "the program is shutting down", 0);
            --m_inFlight;
        }
        m_pending.clear();
    }

    CURLM* m_multi = nullptr;
    std::mutex m_mutex;
    std::vector<Job> m_pending;
    std::string m_trustedCertificates;
    uint64_t m_nextOrder = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    // Counts queued and running jobs. It drops just after Finish(), so a request may already be
    // done while still counted; refused requests are never counted.
    std::atomic<int> m_inFlight{0};
    std::vector<std::unique_ptr<Transfer>> m_active; // the transfer thread's own
};

// Finishes the request on the calling thread, without touching the queue, so it is already done
// when Get() returns it.
std::shared_ptr<WebRequest> Refuse(std::shared_ptr<WebRequest> request, const std::string& why) {
    Log::Warning("download refused: " + QuoteForLog(request->Url()) + ": " + why);
    request->Finish({}, "refused: " + why, 0);
    return request;
}

} // namespace

std::shared_ptr<WebRequest> WebRequest::Get(std::string url, WebRequestOptions options) {
    auto request = std::make_shared<WebRequest>(std::move(url), options);
    request->SetPriority(options.priority);
    const std::string& address = request->Url();
    for (const char c : address) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f) {
            return Refuse(std::move(request), "the address contains a space or a control character");
        }
    }
    const std::string scheme = UrlScheme(address);
    Job job;
    if (scheme == "file") {
        // "file://" then an absolute path; extra leading slashes are one.
        const std::string_view rest = std::string_view(address).substr(7);
        if (address.size() < 8 || address.compare(4, 3, "://") != 0 || rest.empty() || rest.front() != '/') {
            return Refuse(std::move(request), "a file address must be file:// followed by an absolute path");
        }
        // Normalised before the folder check so that ".." steps are resolved first:
        // "/data/a/../../x" is judged as "/x".
        std::filesystem::path file = std::filesystem::path(std::string(rest)).lexically_normal();
        if (!IsInsideDataFolder(file)) {
            return Refuse(std::move(request), "only files of the data folder are loaded");
        }
        job.file = std::move(file);
    } else if (scheme != "https") {
        return Refuse(std::move(request), "only https addresses are fetched");
    }
    // Copied, not moved: the job keeps the request alive until it finishes, even if the caller
    // lets go of its own pointer.
    job.request = request;
    Transfers::Get().Add(std::move(job));
    return request;
}

void WebRequest::SetTrustedCertificates(std::filesystem::path file) {
    Transfers::Get().SetTrustedCertificates(file.string());
}

int WebRequest::InFlightCount() {
    return Transfers::Get().InFlight();
}

} // namespace dv
