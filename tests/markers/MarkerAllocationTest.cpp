// The markers' per-frame work allocates nothing: counters, locators, marks and pop-ups update
// over fifty frames (moving, pinned, labels steady or changing by a digit) without one
// heap allocation (counted by AllocationCounter).
#include "tests/markers/AllocationCounter.h"
#include "tests/ui/MatchScreensKit.h"

#include "foundation/ResourceMgr.h"
#include "platform/core/Transform.h"
#include "platform/ui/UILabel.h"
#include "ui/markers/ChildCountUI.h"
#include "ui/markers/GetChildUI.h"
#include "ui/markers/ItemPosUI.h"
#include "ui/markers/MainCheckUI.h"

namespace {

using dv::Vector3;

class MarkerAllocationTest : public screenskit::MatchScreensFixture {
protected:
    template <class T> T* Make(const char* path) {
        dv::GameObject* copy = ResourceMgr::Instantiate<dv::GameObject>(path);
        copy->transform().SetParent(&UIMgr::instance()->UICameraObject()->transform(), false);
        copy->SetActive(false);
        return copy->GetComponent<T>();
    }
};

TEST_F(MarkerAllocationTest, UpdatesAllocateNothing) {
    Unit* user = AddLeader(0, Vector3::zero, 40);
    std::vector<Unit*> rivals;
    for (uint8_t team = 1; team < 8; ++team) {
        rivals.push_back(AddLeader(team, {10.0f * team - 40.0f, 0.0f, 30.0f}, 20 * team));
    }
    std::vector<ChildCountUI*> counters;
    std::vector<MainCheckUI*> marks;
    for (const auto& ref : game->CreateUnits) {
        counters.push_back(Make<ChildCountUI>("UI/ChildCountUI"));
        counters.back()->Init(ref.Get());
        marks.push_back(Make<MainCheckUI>("UI/MainCheckUI"));
        marks.back()->Init(ref.Get());
    }
    dv::GameObject* box = dv::GameObject::Create("ItemBox");
    box->transform().SetPosition({60.0f, 0.0f, -20.0f});
    auto* locator = Make<ItemPosUI>("UI/ItemPosUI");
    locator->Init(box);
    auto* recruit = Make<GetChildUI>("UI/GetChildUI");
    recruit->Init(nullptr, &user->gameObject(), 3);
    world.Step(3); // first updates: labels get their texts

    // One marker set's updates, called as the frame calls them, for 50 frames (the recruit pop-up
    // stays up; hiding it is the engine's work): the rivals drift, so their whole distances
    // change now and then, and the user's crowd grows by one.
    alloccount::Start();
    for (int frame = 0; frame < 50; ++frame) {
        for (size_t i = 0; i < rivals.size(); ++i) {
            rivals[i]->transform().SetPosition(rivals[i]->transform().Position() +
                                               Vector3(0.0f, 0.0f, 0.05f));
        }
        if (frame == 25) {
            alloccount::Stop();
            SetCrowd(*user, 41); // the test's own bookkeeping allocates; the markers must not
            alloccount::Start();
        }
        for (ChildCountUI* counter : counters) {
            counter->LateUpdate();
        }
        for (MainCheckUI* mark : marks) {
            mark->LateUpdate();
        }
        locator->LateUpdate();
        recruit->LateUpdate();
    }
    alloccount::Stop();
    EXPECT_EQ(alloccount::Count(), 0);
    EXPECT_EQ(counters.front()->Label->text, "42");
}

} // namespace
