// Depth placement, the front-to-back list, hide records, back navigation, shut-down and clear.
#include "platform/core/Time.h"
#include "tests/ui/UITestSupport.h"

namespace {

using uitest::Names;
using uitest::ProbePanel;
using Type = UIMgr::UIType;
using Option = UIMgr::ShowOption;

// The cases write panel definitions with WritePanel, open them with OpenAndStep, and then read the
// manager's front-to-back names through Showing(). World steps matter to the results: they move
// game time on between two hides, and the checks for destroyed panels come after one.
class UIMgrNavigationTest : public uitest::UIMgrFixture {
protected:
    // Three Default panels opened in the order A, B, C: ShowingPanels is C, B, A.
    void OpenThree(const std::string& extraForC = "") {
        WritePanel("A", Type::Default, Option::Immediately);
        WritePanel("B", Type::Default, Option::Immediately);
        WritePanel("C", Type::Default, Option::Immediately, extraForC);
        a = OpenAndStep("A");
        b = OpenAndStep("B");
        c = OpenAndStep("C");
        // The pointers are set before this check, because a failed ASSERT returns from this helper
        // only and the calling test goes on to use a, b and c.
        ASSERT_EQ(Showing(), (Names{"C", "B", "A"}));
    }
    // These are plain pointers that own nothing. They are good only until their panel is closed or
    // cleared, and each OpenThree call sets them anew.
    ProbePanel* a = nullptr;
    ProbePanel* b = nullptr;
    ProbePanel* c = nullptr;
};

TEST_F(UIMgrNavigationTest, APanelLandsInFrontOfTheNearestOfItsKind) {
    struct Case {
        const char* name;
        // Only the first panel's thickness varies. The second one's would show only in a third
        // panel opened in front of it.
        int firstDepth, firstThickness;
        Option secondOption;
        int secondDepth;
        float firstZ, secondZ;
    };
    // A nearer panel has a smaller z. The second lands at the first's z, minus the first's
    // thickness, minus its own depth: with depth 4, thickness 10 and then depth 2 that is -4 - 10
    // - 2 = -16. In the Ignore row the first panel plays no part, so only the second's own depth
    // counts, giving -3.
    const Case cases[] = {
        {"defaults", 0, 10, Option::Immediately, 0, 0.0f, -10.0f},
        {"own depth of the second", 0, 10, Option::Immediately, 5, 0.0f, -15.0f},
        {"thickness of the first", 0, 25, Option::Immediately, 0, 0.0f, -25.0f},
        {"depth of the first", 4, 10, Option::Immediately, 2, -4.0f, -16.0f},
        {"another show option is not of the kind", 0, 10, Option::Ignore, 3, 0.0f, -3.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        world.log().Clear();
        // The case label is part of both names, so each row opens its own pair of panels with its
        // own depth and thickness.
        const std::string first = std::string("First_") + k.name;
        const std::string second = std::string("Second_") + k.name;
        WritePanel(first, Type::Default, Option::Immediately,
                   "\"Depth\": " + std::to_string(k.firstDepth) +
                       ", \"ZThickness\": " + std::to_string(k.firstThickness));
        WritePanel(second, Type::Default, k.secondOption, "\"Depth\": " + std::to_string(k.secondDepth));
        ProbePanel* p1 = OpenAndStep(first);
        ProbePanel* p2 = OpenAndStep(second);
        EXPECT_FLOAT_EQ(p1->transform().LocalPosition().z, k.firstZ);
        EXPECT_FLOAT_EQ(p2->transform().LocalPosition().z, k.secondZ);
        // Local z is measured under a scaled parent, so the same gap in the world is the local gap
        // times the lossy scale. The sign must survive as well, or the second panel would be
        // nearer in local terms only.
        EXPECT_FLOAT_EQ(p2->transform().Position().z - p1->transform().Position().z,
                        (k.secondZ - k.firstZ) * p1->transform().LossyScale().z)
            << "nearer the UI camera in the world too";
        // The next row needs an empty list. A panel left over from this one would be the nearest
        // of its kind, and the next first panel would be placed in front of it instead of at its
        // own depth.
        UIMgr::ClearAll(Type::Default);
        world.Step();
    }
}

TEST_F(UIMgrNavigationTest, AStackOfPanelsStepsTowardTheCameraAndSkipsHiddenOnes) {
    OpenThree();
    EXPECT_FLOAT_EQ(a->transform().LocalPosition().z, 0.0f);
    EXPECT_FLOAT_EQ(b->transform().LocalPosition().z, -10.0f);
    EXPECT_FLOAT_EQ(c->transform().LocalPosition().z, -20.0f);
    // A hidden panel does not count: the next one is placed in front of the nearest active one.
    c->Hide();
    WritePanel("D", Type::Default, Option::Immediately);
    ProbePanel* d = OpenAndStep("D");
    // C is still listed at -20 but inactive, so B at -10 is the nearest active panel and D gets
    // -10 - 10 = -20, the same z as C. Counting C would have given -30.
    EXPECT_FLOAT_EQ(d->transform().LocalPosition().z, -20.0f);
    EXPECT_EQ(Showing(), (Names{"D", "C", "B", "A"}));
}

TEST_F(UIMgrNavigationTest, ShowBringsToTheFrontAndClearsTheHideRecord) {
    OpenThree();
    a->Hide();
    // Without this step both hides would fall in the same frame and carry the same time, and the
    // strict comparison of the two records below would fail.
    world.Step();
    b->Hide();
    ASSERT_EQ(mgr().HidePanelDatas.size(), 2u);
    EXPECT_EQ(mgr().HidePanelDatas[0]._Panel.Get(), a);
    EXPECT_EQ(mgr().HidePanelDatas[1]._Panel.Get(), b);
    EXPECT_LT(mgr().HidePanelDatas[0].HideTime, mgr().HidePanelDatas[1].HideTime);

    // Hiding again moves the record to the end with the new time.
    world.Step();
    // A is already hidden here, yet the second call still counts: the records go from A, B to B,
    // A, so the list stays ordered by the latest hide and holds one record per panel.
    a->Hide();
    EXPECT_EQ(mgr().HidePanelDatas[1]._Panel.Get(), a);
    EXPECT_FLOAT_EQ(mgr().HidePanelDatas[1].HideTime, static_cast<float>(dv::Time::GameTime()));

    const float zBefore = a->transform().LocalPosition().z;
    a->Show();
    // Showing changes the place in the list but not z, so list order and depth can disagree: A is
    // now first while its z is still that of the panel opened first.
    EXPECT_EQ(Showing(), (Names{"A", "C", "B"}));
    EXPECT_FLOAT_EQ(a->transform().LocalPosition().z, zBefore) << "the depth stays";
    ASSERT_EQ(mgr().HidePanelDatas.size(), 1u);
    EXPECT_EQ(mgr().HidePanelDatas[0]._Panel.Get(), b);

    // Records of destroyed panels are dropped at the next hide or show.
    b->Close();
    world.Step();
    // This hide both drops the record of the destroyed B and adds C's, which is why one record is
    // left and not two.
    c->Hide();
    ASSERT_EQ(mgr().HidePanelDatas.size(), 1u);
    EXPECT_EQ(mgr().HidePanelDatas[0]._Panel.Get(), c);
}

TEST_F(UIMgrNavigationTest, PrevWithDepthTwoWalksBackTwice) {
    OpenThree();
    // The first step hides C and sends it to the back, giving B, A, C. The second does the same to
    // B, giving A, C, B. A was active all along and ends up in front.
    mgr().Prev(2);
    EXPECT_EQ(Showing(), (Names{"A", "C", "B"}));
    EXPECT_TRUE(a->gameObject().ActiveSelf());
    EXPECT_FALSE(b->gameObject().ActiveSelf());
    EXPECT_FALSE(c->gameObject().ActiveSelf());
    EXPECT_EQ(mgr().GetFirstUI(), a);
    // The one-shot hide callbacks are gone once they have run.
    EXPECT_TRUE(b->onHide.Empty());
    EXPECT_TRUE(c->onHide.Empty());
}

TEST_F(UIMgrNavigationTest, PrevActsOnWhatTheFrontPanelAnswers) {
    struct Case {
        PrevReturnType answer;
        Names order;
        bool cActive, bActive;
        bool cExists;
    };
    // B starts hidden, so bActive tells whether navigation itself showed the next panel. None and
    // Close do so at once; the other answers leave B hidden. Not and HideAndNotShow also leave C
    // active and the order as it was, while the remaining answers that keep C alive hide it and
    // move it to the back.
    const Case cases[] = {
        {PrevReturnType::Not, {"C", "B", "A"}, true, false, true},
        {PrevReturnType::Hide, {"B", "A", "C"}, false, false, true},
        {PrevReturnType::None, {"B", "A", "C"}, false, true, true},
        {PrevReturnType::HideAndLastDepth, {"B", "A", "C"}, false, false, true},
        {PrevReturnType::HideEnvetReady, {"B", "A", "C"}, false, false, true},
        {PrevReturnType::HideAndNotShow, {"C", "B", "A"}, true, false, true},
        {PrevReturnType::Close, {"B", "A"}, false, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(static_cast<int>(k.answer));
        OpenThree();
        b->Hide(); // hidden in place, so we can see whether navigation shows it
        c->prevAnswer = k.answer;
        mgr().Prev(1);
        world.Step();
        EXPECT_EQ(Showing(), k.order);
        EXPECT_EQ(b->gameObject().ActiveSelf(), k.bActive);
        if (k.cExists) {
            ASSERT_TRUE(c->IsAlive());
            EXPECT_EQ(c->gameObject().ActiveSelf(), k.cActive);
        } else {
            // After Close the panel is destroyed, so C is looked up by name and the old pointer is
            // not touched.
            EXPECT_FALSE(UIMgr::GetUI("C"));
        }
        if (k.answer == PrevReturnType::HideEnvetReady) {
            // The next panel is shown when C's next hide completes.
            ASSERT_TRUE(c->HideSuccessCB);
            // C is already hidden by Prev, and this second hide is the one that runs the stored
            // callback. It brings B forward and shows it, and the callback is then empty, so a
            // later hide does not show B again.
            c->Hide();
            EXPECT_TRUE(b->gameObject().ActiveSelf());
            EXPECT_FALSE(c->HideSuccessCB);
            EXPECT_EQ(Showing().front(), "B");
        }
        // OpenThree expects exactly C, B, A, so panels left from this answer would fail its check
        // on the next turn.
        UIMgr::ClearAll(Type::Default);
        world.Step();
    }
}

TEST_F(UIMgrNavigationTest, NavigationSkipsPopupsAndIgnoredPanelsAndNeedsTwoPanels) {
    WritePanel("Only", Type::Default, Option::Immediately);
    ProbePanel* only = OpenAndStep("Only");
    mgr().Prev(1);
    mgr().SetPrev();
    // Prev and SetPrev each log the warning once when there is no second panel to go to, hence
    // two. The only panel must stay visible.
    EXPECT_EQ(world.log().Count(dv::LogLevel::Warning, "이전 UI로 가기위해 숨겨진 UI가 없습니다."), 2);
    EXPECT_TRUE(only->gameObject().ActiveSelf());

    WritePanel("Popup", Type::Default, Option::Immediately, "\"Popup\": true");
    WritePanel("Toast", Type::Free, Option::Ignore);
    WritePanel("Menu", Type::Default, Option::Immediately);
    ProbePanel* menu = OpenAndStep("Menu");
    ProbePanel* popup = OpenAndStep("Popup");
    ProbePanel* toast = OpenAndStep("Toast");
    ASSERT_EQ(Showing(), (Names{"Toast", "Popup", "Menu", "Only"}));

    // The front candidate is Menu; the next one is Only.
    mgr().SetPrev();
    // Menu is hidden and sent to the back, and Only is brought to the front past Toast and Popup,
    // which keep their order and stay active.
    EXPECT_EQ(Showing(), (Names{"Only", "Toast", "Popup", "Menu"}));
    EXPECT_FALSE(menu->gameObject().ActiveSelf());
    EXPECT_TRUE(popup->gameObject().ActiveSelf());
    EXPECT_TRUE(toast->gameObject().ActiveSelf());

    // With depth 0 nothing happens.
    mgr().Prev(0);
    EXPECT_EQ(Showing(), (Names{"Only", "Toast", "Popup", "Menu"}));
}

TEST_F(UIMgrNavigationTest, ShutDownHidesEverythingAndLeavesTheHudFirst) {
    WritePanel("InGameHudPanel", Type::Default, Option::Immediately);
    WritePanel("OptionPanel", Type::Default, Option::Immediately);
    WritePanel("PopupPanel", Type::Default, Option::Immediately, "\"Popup\": true");
    WritePanel("Toast", Type::Free, Option::Ignore);
    ProbePanel* hud = OpenAndStep("InGameHudPanel");
    ProbePanel* option = OpenAndStep("OptionPanel");
    OpenAndStep("PopupPanel");
    ProbePanel* toast = OpenAndStep("Toast");
    ASSERT_FALSE(mgr().isShowingEndpanel());

    UIMgr::UIShutDown();
    world.Step();
    // Before the call the order was Toast, PopupPanel, OptionPanel, InGameHudPanel. The popup
    // drops out, the HUD moves from last to first, and the other two keep their order.
    EXPECT_EQ(Showing(), (Names{"InGameHudPanel", "Toast", "OptionPanel"})) << "the popup was closed";
    EXPECT_FALSE(hud->gameObject().ActiveSelf()) << "brought to the front, still hidden";
    EXPECT_FALSE(option->gameObject().ActiveSelf());
    EXPECT_TRUE(toast->gameObject().ActiveSelf()) << "Ignore panels are left alone";
    EXPECT_EQ(UIMgr::GetUI("PopupPanel"), nullptr);
    EXPECT_TRUE(mgr().isShowingEndpanel());
}

TEST_F(UIMgrNavigationTest, ShutDownExceptHudCanShowTheHudAgain) {
    struct Case {
        bool openIngameHud;
        bool hudActiveAfter;
    };
    for (const Case k : {Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(k.openIngameHud);
        WritePanel("InGameHudPanel", Type::Default, Option::Immediately);
        WritePanel("OptionPanel", Type::Default, Option::Immediately);
        ProbePanel* hud = OpenAndStep("InGameHudPanel");
        OpenAndStep("OptionPanel");
        // The count is read after opening, so the comparison below sees only what the shut-down
        // adds: one more late init when the HUD is shown again, none when it stays hidden.
        const int lateInitsBefore = hud->lateInits;

        UIMgr::UIShutDownExceptHUD(k.openIngameHud);
        EXPECT_EQ(Showing(), (Names{"InGameHudPanel", "OptionPanel"}));
        EXPECT_EQ(hud->gameObject().ActiveSelf(), k.hudActiveAfter);
        EXPECT_EQ(hud->lateInits, lateInitsBefore + (k.openIngameHud ? 1 : 0));
        UIMgr::ClearAll(Type::Default);
        world.Step();
    }
}

TEST_F(UIMgrNavigationTest, ChangeDepthSwapsAndTakesTheFrontForAnUnknownName) {
    OpenThree();
    // With two known names the panels trade places and the rest stay put: C, B, A becomes C, A, B.
    mgr().ChangeDepth("A", "B");
    EXPECT_EQ(Showing(), (Names{"C", "A", "B"}));
    // The unknown name stands for the front panel, C, so B trades places with it and C, A, B
    // becomes B, A, C. With two unknown names the order does not change.
    mgr().ChangeDepth("B", "Nobody");
    EXPECT_EQ(Showing(), (Names{"B", "A", "C"}));
    mgr().ChangeDepth("Nobody", "Nobody");
    EXPECT_EQ(Showing(), (Names{"B", "A", "C"}));

    mgr().SetLastDepth(b);
    EXPECT_EQ(Showing(), (Names{"A", "C", "B"}));
    mgr().SetFirstDepth(c);
    EXPECT_EQ(Showing(), (Names{"C", "A", "B"}));
}

TEST_F(UIMgrNavigationTest, ClearDestroysTheMaskedTypesAndHidesTheOnesThatSurvive) {
    WritePanel("Keep", Type::Default, Option::Immediately, "\"NotClear\": true");
    WritePanel("Drop", Type::Default, Option::Immediately);
    WritePanel("Float", Type::Free, Option::Immediately);
    ProbePanel* keep = OpenAndStep("Keep");
    ProbePanel* drop = OpenAndStep("Drop");
    ProbePanel* floating = OpenAndStep("Float");
    ASSERT_EQ(Showing(), (Names{"Float", "Drop", "Keep"}));
    // The handle can be tested after the panel is destroyed, which the plain pointer drop cannot.
    const dv::Ref<ProbePanel> dropRef(drop);

    UIMgr::ClearAll(Type::System | Type::Default);
    world.Step();
    // The list keeps only survivors of the masked types. Float is outside the mask, so it is alive
    // and active but can no longer be found by name.
    EXPECT_EQ(Showing(), Names{"Keep"});
    EXPECT_FALSE(keep->gameObject().ActiveSelf()) << "a survivor is hidden";
    EXPECT_FALSE(dropRef) << "the others are destroyed";
    ASSERT_TRUE(floating->IsAlive()) << "a type outside the mask stays on screen";
    EXPECT_TRUE(floating->gameObject().ActiveSelf());
    EXPECT_EQ(UIMgr::GetUI("Float"), nullptr) << "but is no longer listed";
}

TEST_F(UIMgrNavigationTest, LookupsOverTheShowList) {
    WritePanel("Menu", Type::Default, Option::Immediately);
    WritePanel("Ticker", Type::Free, Option::Ignore);
    WritePanel("Queue", Type::Default, Option::Next);
    EXPECT_EQ(mgr().GetFirstUI(), nullptr);
    EXPECT_EQ(mgr().FocusedUI(), nullptr);
    ProbePanel* queue = OpenAndStep("Queue");
    ProbePanel* menu = OpenAndStep("Menu");
    ProbePanel* ticker = OpenAndStep("Ticker");
    ASSERT_EQ(Showing(), (Names{"Ticker", "Menu", "Queue"}));
    // Ticker is in front, but it is an Ignore panel and is passed over while another kind is
    // listed. The search by type below has no such rule and returns Ticker.
    EXPECT_EQ(mgr().GetFirstUI(), menu);
    EXPECT_EQ(mgr().FocusedUI(), menu);
    EXPECT_EQ(mgr().FindInShowing("Queue"), queue);
    EXPECT_EQ(mgr().FindInShowing<ProbePanel>(), ticker);
    EXPECT_EQ(mgr().FindAllInShowing<ProbePanel>(), (std::vector<ProbePanel*>{ticker, menu, queue}));

    int menuRefreshes = 0;
    int tickerRefreshes = 0;
    menu->RefreshSlot.Add([&] { ++menuRefreshes; });
    ticker->RefreshSlot.Add([&] { ++tickerRefreshes; });
    mgr().RefreshUI();
    menu->Hide();
    mgr().RefreshUI();
    // The first refresh reaches Menu. By the second it is hidden, so its count stays at 1.
    EXPECT_EQ(menuRefreshes, 1) << "only active Immediately panels refresh";
    EXPECT_EQ(tickerRefreshes, 0);

    // With only Ignore panels left, the first entry is the first UI.
    menu->Close();
    queue->Close();
    world.Step();
    EXPECT_EQ(mgr().GetFirstUI(), ticker);
}

TEST_F(UIMgrNavigationTest, CallbacksRunOnceWhenOneShotAndNeverInsideAnotherPanels) {
    OpenThree();
    int shows = 0;
    int onceShows = 0;
    int bShows = 0;
    b->onShow.Add([&] { ++bShows; });
    a->onShow.Add([&] { ++shows; });
    a->onShow.Add([&] { ++onceShows; }, true);
    // Showing B from inside A's show callback shows B, without B's callbacks.
    a->onShow.Add([&] { b->Show(); });
    // In each call A's callbacks run first and the nested show puts B in front. A is then moved
    // ahead of it, so the order ends as A, B, C.
    a->Show();
    a->Show();
    EXPECT_EQ(shows, 2);
    EXPECT_EQ(onceShows, 1);
    EXPECT_EQ(bShows, 0);
    EXPECT_EQ(Showing().front(), "A") << "A was brought forward after its callbacks";
    // The current panel is set only while callbacks run, as the close callback below sees C there.
    // It must be empty again afterwards, even though B was shown inside A's callback.
    EXPECT_FALSE(UIBasePanel::current);

    int closes = 0;
    c->onClose.Add([&] {
        ++closes;
        EXPECT_EQ(UIBasePanel::current.Get(), c);
        EXPECT_EQ(mgr().FindInShowing("C"), nullptr) << "already out of the list";
    });
    c->Close();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(Showing(), (Names{"A", "B"}));
}

TEST_F(UIMgrNavigationTest, UnixTimeToDateTimeIsShiftedByNineHours) {
    using namespace std::chrono;
    EXPECT_EQ(UIMgr::UnixTimeToDateTime(0), sys_days{year{1970} / January / 1} + hours{9});
    // 1700000000 is 22:13:20 on 14 November 2023 in UTC, so nine hours more crosses midnight into
    // the 15th at 07:13:20.
    EXPECT_EQ(UIMgr::UnixTimeToDateTime(1700000000),
              sys_days{year{2023} / November / 15} + hours{7} + minutes{13} + seconds{20});
    // Read as a signed 64-bit number this value would be -1, one second before 1970. Only the
    // ordering is checked, not the exact date it gives.
    EXPECT_GT(UIMgr::UnixTimeToDateTime(UINT64_MAX), UIMgr::UnixTimeToDateTime(1700000000))
        << "a time too large for the clock does not wrap into the past";
}

} // namespace
