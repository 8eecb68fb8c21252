// Downloads against a local HTTPS server: what is fetched, what is refused, and the checks
// (certificate, host name, caps, time-outs) that make a hostile server fail cleanly.
#include "platform/io/WebRequest.h"
#include "platform/core/Application.h"
#include "platform/io/DataFolder.h"
#include "tests/services/HttpsTestServer.h"
#include "tests/services/ServicesTestSupport.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using servicestest::HttpsTestServer;
using servicestest::WaitDone;
using Response = HttpsTestServer::Response;

// Limits the body size and leaves the other options at their defaults.
dv::WebRequestOptions Capped(size_t maxBytes) {
    dv::WebRequestOptions options;
    options.maxBytes = maxBytes;
    return options;
}

dv::WebRequestOptions TimedOut(std::chrono::milliseconds total) {
    dv::WebRequestOptions options;
    options.totalTimeout = total;
    return options;
}

class WebRequestTest : public ::testing::Test {
protected:
    // The trusted certificates are a static setting, not part of a request, so the destructor has
    // to reset them or later tests would inherit this server's certificate. The server is a member
    // and so already exists when this body runs.
    WebRequestTest() { dv::WebRequest::SetTrustedCertificates(server.CertificateFile()); }
    ~WebRequestTest() override { dv::WebRequest::SetTrustedCertificates({}); }

    // Returns the request once it is done, whether it succeeded or not; callers check the outcome
    // themselves. A request that never finishes is recorded as a failure with its address.
    std::shared_ptr<dv::WebRequest> Fetch(const std::string& url, dv::WebRequestOptions options = {}) {
        auto request = dv::WebRequest::Get(url, options);
        EXPECT_TRUE(WaitDone(request)) << url;
        return request;
    }

    dvtest::TestWorld world; // a data folder and captured log lines
    HttpsTestServer server;
};

TEST_F(WebRequestTest, FetchesAnHttpsBodyWithItsQuery) {
    server.Route("/promo/auth.json", Response::Body("{\"android\": []}"));
    auto request = Fetch(server.Url("/promo/auth.json?5121"));
    ASSERT_TRUE(request->Succeeded()) << request->Error();
    EXPECT_EQ(request->Text(), "{\"android\": []}");
    EXPECT_EQ(request->ResponseCode(), 200);
    // The route was registered without a query, yet the server must have received it: the query is
    // sent along and not stripped.
    EXPECT_EQ(server.Targets(), std::vector<std::string>{"/promo/auth.json?5121"});
}

TEST_F(WebRequestTest, AddressesOtherThanHttpsAreRefusedWithoutTouchingTheNetwork) {
    // A path beside the data folder, not in it. The "/../outside.png" entry below leads to the
    // same place, so a plain comparison of the path's beginning would not be enough to refuse it.
    const std::string outside = (world.DataDir().parent_path() / "outside.png").string();
    const std::vector<std::string> refused = {
        "http://127.0.0.1:" + std::to_string(server.Port()) + "/a.png",
        "ftp://127.0.0.1/a.png",
        "gopher://127.0.0.1/",
        "127.0.0.1/a.png",
        "https://127.0.0.1/a b.png",
        "https://127.0.0.1/a.png\n",
        "file:///etc/passwd",
        "file://" + outside,
        "file://" + world.DataDir().string() + "/../outside.png",
        "file://" + world.DataDir().string(),
        "file:relative/a.png",
    };
    for (const std::string& url : refused) {
        // Cleared for each address, so the count of one warning below belongs to this address
        // alone.
        world.log().Clear();
        auto request = dv::WebRequest::Get(url);
        // Checked without waiting: a refusal is already final when Get returns.
        EXPECT_TRUE(request->IsDone()) << url;
        EXPECT_FALSE(request->Succeeded()) << url;
        EXPECT_EQ(world.log().CountContaining(dv::LogLevel::Warning, "download refused"), 1) << url;
    }
    EXPECT_TRUE(server.Targets().empty());
}

TEST_F(WebRequestTest, AServerWhoseCertificateIsNotTrustedFails) {
    server.Route("/a", Response::Body("secret"));
    // Undoes what the fixture's constructor set, so the same server is now unknown to the client.
    dv::WebRequest::SetTrustedCertificates({}); // the system's certificates only
    auto request = Fetch(server.Url("/a"));
    EXPECT_FALSE(request->Succeeded());
    EXPECT_NE(request->Error().find("certificate"), std::string::npos) << request->Error();
    EXPECT_TRUE(request->Bytes().empty());
}

TEST_F(WebRequestTest, ACertificateForAnotherHostFails) {
    server.Route("/a", Response::Body("secret"));
    // The certificate names 127.0.0.1 only.
    auto request = Fetch("https://localhost:" + std::to_string(server.Port()) + "/a");
    // The name localhost leads to the same server and its certificate is still trusted here, so
    // the host name is the only thing left to object to.
    EXPECT_FALSE(request->Succeeded());
    EXPECT_NE(request->Error().find("host name"), std::string::npos) << request->Error();
    EXPECT_TRUE(request->Bytes().empty());
}

// The cap is inclusive: with 1000 allowed, 1000 bytes pass and 1001 fail. An unannounced body
// gives no length beforehand, so its size shows only while it arrives.
TEST_F(WebRequestTest, BodiesOverTheCapFailAnnouncedOrNot) {
    struct Case {
        const char* name;
        size_t bodyBytes;
        bool announce;
        bool succeeds;
    };
    const Case cases[] = {
        {"at the cap", 1000, true, true},
        {"one over, announced", 1001, true, false},
        {"far over, announced", 2'000'000, true, false},
        {"far over, not announced", 2'000'000, false, false},
        {"at the cap, not announced", 1000, false, true},
    };
    for (const Case& c : cases) {
        // The case's index in the array makes a separate route for each body, /body0 to /body4.
        const std::string path = std::string("/body") + std::to_string(&c - cases);
        server.Route(path, c.announce ? Response::Body(std::string(c.bodyBytes, 'x'))
                                      : Response::Body(std::string(c.bodyBytes, 'x')).Unannounced());
        auto request = Fetch(server.Url(path), Capped(1000));
        EXPECT_EQ(request->Succeeded(), c.succeeds) << c.name << ": " << request->Error();
        if (!c.succeeds) {
            // A body over the cap is dropped as a whole; callers never get the first 1000 bytes as
            // if they were complete.
            EXPECT_TRUE(request->Bytes().empty()) << c.name;
            EXPECT_NE(request->Error().find("cap"), std::string::npos) << c.name << ": " << request->Error();
        }
    }
}

TEST_F(WebRequestTest, AnErrorStatusFails) {
    server.Route("/gone", Response::Body("nothing", 404));
    auto request = Fetch(server.Url("/gone"));
    EXPECT_FALSE(request->Succeeded());
    EXPECT_EQ(request->ResponseCode(), 404);
    // The server did send "nothing" as a body, but the text of an error page must not pass for a
    // download. The status code stays readable.
    EXPECT_TRUE(request->Bytes().empty());
}

TEST_F(WebRequestTest, AServerThatNeverAnswersTimesOut) {
    server.Route("/slow", Response::Body("late").Held());
    const auto start = std::chrono::steady_clock::now();
    auto request = Fetch(server.Url("/slow"), TimedOut(std::chrono::milliseconds(300)));
    EXPECT_FALSE(request->Succeeded());
    // Leaves out the first letter so that both "Timed out" and "timed out" match.
    EXPECT_NE(request->Error().find("imed out"), std::string::npos) << request->Error();
    // Far above the 300 ms limit, so a slow machine does not fail the test while a limit that is
    // ignored still would.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // Released only after the checks, so the held answer cannot arrive early and turn the time-out
    // into a success.
    server.Release();
}

TEST_F(WebRequestTest, RedirectsAreFollowedOnlyToHttps) {
    server.Route("/final", Response::Body("here"));
    server.Route("/to-https", Response::Redirect(server.Url("/final")));
    server.Route("/to-http",
                 Response::Redirect("http://127.0.0.1:" + std::to_string(server.Port()) + "/final"));
    auto followed = Fetch(server.Url("/to-https"));
    ASSERT_TRUE(followed->Succeeded()) << followed->Error();
    EXPECT_EQ(followed->Text(), "here");
    auto refused = Fetch(server.Url("/to-http"));
    EXPECT_FALSE(refused->Succeeded());
    // The one hit comes from the HTTPS redirect; a second would mean that the plain HTTP one had
    // been followed too.
    EXPECT_EQ(server.Hits("/final"), 1) << refused->Error();
}

TEST_F(WebRequestTest, FileAddressesLoadFilesOfTheDataFolderWithinTheCap) {
    const dv::DataFolder cache("CPI_Cache");
    ASSERT_TRUE(cache.Write("a.png", "pixels"));
    // The cross-promotion panel writes "file:///" before an absolute path: four slashes.
    auto loaded = Fetch("file:///" + cache.Path().string() + "/a.png");
    ASSERT_TRUE(loaded->Succeeded()) << loaded->Error();
    EXPECT_EQ(loaded->Bytes(), "pixels");
    // "pixels" is 6 bytes against a cap of 3, so the cap holds for local files as well as for
    // downloads.
    auto tooLarge = Fetch("file://" + cache.Path().string() + "/a.png", Capped(3));
    EXPECT_FALSE(tooLarge->Succeeded());
    auto missing = Fetch("file://" + cache.Path().string() + "/b.png");
    EXPECT_FALSE(missing->Succeeded());
}

} // namespace
