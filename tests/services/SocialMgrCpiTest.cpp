// Cross-promotion end to end against a local HTTPS server: the index, the banner cache, the
// panel, and indexes written to do harm.
#include "platform/ui/UIRoot.h"
#include "platform/ui/UITexture.h"
#include "services/CpiPanel.h"
#include "tests/services/CpiTestSupport.h"
#include "ui/UIMgr.h"

#include <gtest/gtest.h>

#include <ctime>
#include <regex>

namespace {

using servicestest::CpiWorld;
using servicestest::Entry;
using servicestest::HttpsTestServer;
using servicestest::Index;
using servicestest::Png;
using Response = HttpsTestServer::Response;
using Files = std::vector<std::string>;

// The local day of the month, 1 to 31, to compare with the day that OpenCPI stores.
int Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_mday;
}

// Each test gets a new fixture, so routes and hit counts start empty. The server is a member and
// the CpiWorld a local, so the game goes away before the server it talks to.
class SocialMgrCpiTest : public ::testing::Test {
protected:
    void ServeIndex(const std::string& text) { server.Route("/promo/auth.json", Response::Body(text)); }
    std::string Url(const std::string& path) const { return server.Url(path); }

    HttpsTestServer server;
};

TEST_F(SocialMgrCpiTest, BannersAreCachedUnderTheLastSegmentOfTheirAddressOneFilePerName) {
    CpiWorld game(server);
    // Each picture has its own size, which tells later which one was stored or shown: 2 by 3 here,
    // 9 by 9 for the other address that ends in the same name.
    server.Route("/promo/a.png", Response::Body(Png(2, 3)));
    server.Route("/other/a.png", Response::Body(Png(9, 9)));
    server.Route("/promo/b.png", Response::Body(Png(4, 5)));
    ServeIndex(Index({Entry(Url("/promo/a.png"), "https://store.example.org/a", "zzz.png"),
                      Entry(Url("/other/a.png"), "https://store.example.org/a2", "other.png"),
                      Entry(Url("/promo/b.png"))}));
    game.mgr->CheckCPI(servicestest::kPackage);
    EXPECT_TRUE(game.world.log().Has(dv::LogLevel::Info, ">>>>>>>>>>>>>>>>>>  CheckCPI"));
    ASSERT_TRUE(game.StepUntilDownloaded());
    EXPECT_TRUE(SocialMgr::AuthDownload);

    // Sharing a file does not merge entries: all three stay in the list, two of them with the name
    // "a.png". The name comes from the address, not from the "zzz.png" and "other.png" given in
    // the entries.
    ASSERT_EQ(game.mgr->CPIInfo.size(), 3u);
    EXPECT_EQ(game.mgr->CPIInfo[0].tex_name, "a.png");
    EXPECT_EQ(game.mgr->CPIInfo[1].tex_name, "a.png");
    EXPECT_EQ(game.mgr->CPIInfo[2].tex_name, "b.png");
    EXPECT_EQ(game.DataFiles(), (Files{"CPI_Cache/a.png", "CPI_Cache/b.png"}));
    EXPECT_EQ(server.Hits("/promo/a.png"), 1);
    EXPECT_EQ(server.Hits("/other/a.png"), 0) << "the second entry shares the cached a.png";
    EXPECT_EQ(dv::DataFolder("CPI_Cache").Read("a.png", 1 << 20), Png(2, 3));

    // The addresses carry the cache-busting tail: millisecond and random number, run together.
    const std::regex busted(R"(/promo/(auth\.json|a\.png|b\.png)\?\d{1,4}\d+)");
    for (const std::string& target : server.Targets()) {
        EXPECT_TRUE(std::regex_match(target, busted)) << target;
    }
    EXPECT_TRUE(server.Targets().front().rfind("/promo/auth.json?", 0) == 0);

    // A later check of the index finds the files and fetches nothing again.
    game.mgr->CheckCPI(servicestest::kPackage);
    // Both conditions are needed: the server counts the hit before it answers, so the hit alone
    // could be seen while the index is still on its way.
    ASSERT_TRUE(game.StepUntil(
        [&] { return server.Hits("/promo/auth.json") == 2 && dv::WebRequest::InFlightCount() == 0; }));
    // A few more frames give any banner download started by the second index the chance to show up
    // in the counts.
    game.world.Step(3);
    EXPECT_EQ(server.Hits("/promo/a.png"), 1);
    EXPECT_EQ(server.Hits("/promo/b.png"), 1);
}

TEST_F(SocialMgrCpiTest, TwoPromotionsAreShownInTurnAndTheLinkOpensTheStorePage) {
    CpiWorld game(server);
    server.Route("/promo/a.png", Response::Body(Png(2, 3)));
    server.Route("/promo/b.png", Response::Body(Png(4, 5)));
    ServeIndex(Index({Entry(Url("/promo/a.png"), "https://store.example.org/a"),
                      Entry(Url("/promo/b.png"), "market://details?id=org.example.b")}));
    game.mgr->CheckCPI(servicestest::kPackage);
    ASSERT_TRUE(game.StepUntilDownloaded());

    int ended = 0;
    game.mgr->OpenCPI([&ended] { ++ended; });
    EXPECT_EQ(dv::Settings::GetInt(SocialMgr::kOpenCPIDayKey), Today());
    // Identifies the banner on screen by its picture size, and gives 0 by 0 while there is no
    // panel, texture or image. The panel is looked up again on each call, so the lambda holds no
    // pointer across frames.
    auto shownSize = [&game]() -> std::pair<int, int> {
        CpiPanel* panel = game.mgr->ShownPanel();
        auto* texture = panel != nullptr ? panel->Find<dv::UITexture>("CpiTex") : nullptr;
        const dv::Image* image = texture != nullptr ? texture->CurrentImage() : nullptr;
        return image != nullptr ? std::pair(image->Width(), image->Height()) : std::pair(0, 0);
    };
    // The first banner is a.png, 2 by 3. The picture need not be there on the frame of the call,
    // hence the wait.
    ASSERT_TRUE(game.StepUntil([&] { return shownSize() == std::pair(2, 3); }));
    CpiPanel* panel = game.mgr->ShownPanel();
    UIMgr* ui = UIMgr::instance();
    EXPECT_EQ(panel->transform().Parent(), &ui->UICameraObject()->transform())
        << "under the camera of the panel manager's own root";
    EXPECT_EQ(panel->transform().LocalPosition(), dv::Vector3(0, 0, 0));
    EXPECT_EQ(game.world.engine().FindObjectsOfType<dv::UIRoot>().size(), 1u) << "no second UI root";

    // One tap does two things: it opens the store address of the current banner and moves on to
    // the next, b.png at 4 by 5. The callback must not have run yet, as a banner is still to be
    // seen.
    game.TapOn(game.mgr->ShownPanel()->gameObject(), "LinkButton");
    EXPECT_EQ(game.opened, Files{"https://store.example.org/a"});
    ASSERT_TRUE(game.StepUntil([&] { return shownSize() == std::pair(4, 5); }));
    EXPECT_EQ(ended, 0);

    game.TapUi(0, 580); // Back, above the window
    // Leaving the last banner ends the round and runs the callback once. The extra frame
    // afterwards lets the closed panel's objects go before the test looks for them.
    ASSERT_TRUE(game.StepUntil([&] { return ended == 1; }));
    game.world.Step();
    EXPECT_EQ(game.mgr->ShownPanel(), nullptr);
    EXPECT_EQ(dv::GameObject::Find("CpiPanel(Clone)"), nullptr);
    EXPECT_TRUE(game.mgr->CPIInfo.empty());
    // Still only the first address: going back from the second banner does not open its store
    // page.
    EXPECT_EQ(game.opened, Files{"https://store.example.org/a"});

    // The list was cleared: the next opening calls back at once.
    game.mgr->OpenCPI([&ended] { ++ended; });
    // No frame is stepped between the call and this check, so the callback has to run inside
    // OpenCPI itself.
    EXPECT_EQ(ended, 2);
    EXPECT_EQ(game.world.engine().FindObjectsOfType<dv::UIRoot>().size(), 1u);
}

TEST_F(SocialMgrCpiTest, OpeningBeforeTheIndexHasArrivedCallsBackAtOnce) {
    CpiWorld game(server);
    // Holding the answer keeps the index on its way for as long as the test needs, whatever the
    // speed of the machine.
    server.Route("/promo/auth.json", Response::Body(Index({Entry(Url("/promo/a.png"))})).Held());
    game.mgr->CheckCPI(servicestest::kPackage);
    game.world.Step(5);
    int ended = 0;
    game.mgr->OpenCPI([&ended] { ++ended; });
    EXPECT_EQ(ended, 1);
    // The day is not stored when nothing could be shown, so this attempt does not count as an
    // opening.
    EXPECT_FALSE(dv::Settings::HasKey(SocialMgr::kOpenCPIDayKey));
    EXPECT_EQ(game.mgr->ShownPanel(), nullptr);
    server.Release();
    // Lets the held download finish before the game and the server are torn down.
    ASSERT_TRUE(game.StepUntil([] { return dv::WebRequest::InFlightCount() == 0; }));
}

TEST_F(SocialMgrCpiTest, WithoutAnEndpointNothingIsAskedFor) {
    CpiWorld game(server);
    // Set after the CpiWorld is made, so that it overrides any endpoint stored by then.
    dv::Settings::SetString(SocialMgr::kEndpointKey, "");
    game.mgr->CheckCPI(servicestest::kPackage);
    game.world.Step(2);
    // AuthDownload is true although no request was made, so it does not prove that an index
    // arrived.
    EXPECT_TRUE(SocialMgr::AuthDownload);
    EXPECT_TRUE(server.Targets().empty());
    int ended = 0;
    game.mgr->OpenCPI([&ended] { ++ended; });
    EXPECT_EQ(ended, 1);
}

TEST_F(SocialMgrCpiTest, ACachedFileThatIsNotAPictureIsSkippedAndAHostileStoreAddressIsNotOpened) {
    CpiWorld game(server);
    // Put straight into the cache, past the picture check that downloads go through, so that the
    // bad file is first met when the panel wants to load it.
    ASSERT_TRUE(dv::DataFolder("CPI_Cache").Write("broken.png", "not a picture"));
    server.Route("/promo/a.png", Response::Body(Png(2, 3)));
    ServeIndex(Index({Entry(Url("/promo/broken.png")), Entry(Url("/promo/a.png"), "javascript:alert(1)")}));
    game.mgr->CheckCPI(servicestest::kPackage);
    ASSERT_TRUE(game.StepUntilDownloaded());
    EXPECT_EQ(server.Hits("/promo/broken.png"), 0) << "the file exists, so it is not fetched";

    int ended = 0;
    game.mgr->OpenCPI([&ended] { ++ended; });
    // Waits for the link callback as well as the panel, since a tap before it is set would have
    // nothing to run.
    ASSERT_TRUE(game.StepUntil(
        [&] { return game.mgr->ShownPanel() != nullptr && game.mgr->ShownPanel()->LinkClickCB != nullptr; }));
    // The broken banner comes first in the list; it costs one warning and the panel goes on to
    // a.png.
    EXPECT_EQ(
        game.world.log().CountContaining(dv::LogLevel::Warning, "\"broken.png\" does not load as a picture"),
        1);
    game.TapOn(game.mgr->ShownPanel()->gameObject(), "LinkButton");
    // The refusal happens when the link is tapped: the entry with the javascript address was still
    // listed and its banner shown.
    EXPECT_TRUE(game.opened.empty());
    EXPECT_EQ(game.world.log().CountContaining(dv::LogLevel::Warning, "open address refused"), 1);
    ASSERT_TRUE(game.StepUntil([&] { return ended == 1; })) << "the link still moves on";
}

// Indexes written to do harm. Each is refused where it matters, leaves nothing outside the cache
// folder, and the game carries on: the panel calls back.
TEST_F(SocialMgrCpiTest, HostileIndexesAreRefusedAndLeaveNothingOutsideTheCache) {
    const std::string port = std::to_string(server.Port());
    server.Route("/promo/a.png", Response::Body(Png(2, 3)));
    // 9 MiB, over the 8 MB limit for an image.
    server.Route("/promo/huge.png", Response::Body(std::string(9 * 1024 * 1024, 'x')));
    server.Route("/promo/page.png", Response::Body("<html><body>not a picture</body></html>"));
    // A real picture, so if a refused address were fetched after all, nothing about its content
    // would stop it from being stored, and the hit count would show the request.
    server.Route("/promo/escape.png", Response::Body(Png(2, 2)));
    // 2 MiB of spaces, over the 1 MB limit for an index. The next route has the same bulk inside a
    // well-formed index and sends no Content-Length, so there the limit has to work on the bytes
    // as they arrive.
    server.Route("/big/auth.json", Response::Body(std::string(2 * 1024 * 1024, ' ')));
    server.Route("/big2/auth.json",
                 Response::Body("{\"android\": [" + std::string(2 * 1024 * 1024, ' ') + "]}").Unannounced());

    struct Case {
        const char* name;
        std::string endpoint; // path of the index's folder on the server
        std::string index;    // empty: the route is there already
        bool authDownload;    // AuthDownload afterwards
        const char* logged;   // a fragment of the warning or error that says why
        // How many warnings and errors together contain the fragment. It is an exact count, so a
        // message logged twice fails as well.
        int logCount;
    };
    const std::string plainName = "is not a plain file name";
    // The first index has six entries and expects five refusals: "..", an empty last segment, a
    // backslash, a control character and a name of 304 bytes. The sixth, a.png, must still get
    // through, which shows that one bad entry does not spoil the rest. The four backslashes in the
    // source reach Entry as two, which is how JSON writes one.
    const Case cases[] = {
        {"traversal and other names that are not plain", "/promo/",
         Index({Entry(Url("/promo/..")), Entry(Url("/promo/")),
                Entry("https://127.0.0.1:" + port + "/promo/..\\\\escape.png"),
                Entry(Url("/promo/esc\\u0007ape.png")),
                Entry(Url("/promo/" + std::string(300, 'a') + ".png")), Entry(Url("/promo/a.png"))}),
         true, "is not a plain file name", 5},
        {"an index body over 1 MB", "/big/", "", true, "the index download failed", 1},
        {"an index body over 1 MB, not announced", "/big2/", "", true, "the index download failed", 1},
        {"an image over 8 MB", "/promo/", Index({Entry(Url("/promo/huge.png"))}), true, "cap", 1},
        {"an image that is not a picture", "/promo/", Index({Entry(Url("/promo/page.png"))}), true,
         "is not cached: it is not a picture", 1},
        {"a plain http image", "/promo/", Index({Entry("http://127.0.0.1:" + port + "/promo/escape.png")}),
         true, "download refused", 1},
        {"another scheme", "/promo/", Index({Entry("ftp://127.0.0.1:" + port + "/promo/escape.png")}), true,
         "download refused", 1},
        {"broken JSON", "/promo/", "{\"android\": [{\"package\": ", false, "the index is unreadable", 1},
        {"not an object", "/promo/", "[1, 2]", false, "the index is unreadable", 1},
        {"android is an object", "/promo/", "{\"android\": {\"package\": \"org.duskvale.game\"}}", false,
         "android is not a list", 1},
        {"a number for the package", "/promo/", "{\"android\": [{\"package\": 5, \"list\": []}]}", false,
         "package is not a string", 1},
        {"a string for the list", "/promo/",
         "{\"android\": [{\"package\": \"org.duskvale.game\", \"list\": \"a.png\"}]}", false,
         "list is not a list", 1},
        {"a number for tex_path", "/promo/",
         "{\"android\": [{\"package\": \"org.duskvale.game\", \"list\": [{\"tex_path\": 7}]}]}", false,
         "tex_path is not a string", 1},
        {"no android list", "/promo/", "{\"ios\": []}", false, "has no \"android\" list", 1},
        {"lists nested 300000 deep", "/promo/",
         "{\"android\": " + std::string(300000, '[') + std::string(300000, ']') + "}", false,
         "nested deeper than 64 levels", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new game for each case, while the server and its hit counts carry on through the loop.
        CpiWorld game(server);
        dv::Settings::SetString(SocialMgr::kEndpointKey, server.Url(c.endpoint));
        if (!c.index.empty()) {
            // Replaces the index of the case before. The two oversized cases leave this empty and
            // point the endpoint at their own folders instead.
            ServeIndex(c.index);
        }
        game.mgr->CheckCPI(servicestest::kPackage);
        ASSERT_TRUE(game.StepUntilDownloaded());
        game.world.Step(2);
        // False goes with an index that arrived but could not be used, such as broken JSON or a
        // wrong type. A failed index download and refused banners both leave it true.
        EXPECT_EQ(SocialMgr::AuthDownload, c.authDownload);
        EXPECT_EQ(game.world.log().CountContaining(dv::LogLevel::Warning, c.logged) +
                      game.world.log().CountContaining(dv::LogLevel::Error, c.logged),
                  c.logCount)
            << game.world.log().Dump();
        // Counts add up over the loop, so zero here covers this case and those before it.
        EXPECT_EQ(server.Hits("/promo/escape.png"), 0);

        // Only the cache folder, and in it only what was a picture under a plain name.
        for (const std::string& file : game.DataFiles()) {
            // An empty list passes too, which is the outcome when no banner was accepted.
            EXPECT_TRUE(file == "CPI_Cache/a.png") << file;
        }
        // Checks the two places a climbing name would reach: one step up from the cache is the
        // data folder, two steps up is its parent.
        EXPECT_FALSE(std::filesystem::exists(game.world.DataDir() / "escape.png"));
        EXPECT_FALSE(std::filesystem::exists(game.world.DataDir().parent_path() / "escape.png"));

        int ended = 0;
        game.mgr->OpenCPI([&ended] { ++ended; });
        ASSERT_TRUE(game.StepUntil([&] {
            if (game.mgr->ShownPanel() != nullptr && game.mgr->ShownPanel()->EndCB) {
                // Called directly instead of tapping, so the same loop serves cases with a banner
                // and cases where OpenCPI has nothing to show.
                game.mgr->ShownPanel()->EndCB(); // closes whatever banner made it through
            }
            return ended == 1;
        }));
        server.Release();
    }
}

} // namespace
