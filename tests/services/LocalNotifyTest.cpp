// The reminders: what the notification plugin is told on start, pause, resume and quit, and what
// the stored count lets the next resume or run cancel.
#include "services/LocalNotify.h"
#include "platform/assets/ComponentRegistry.h"
#include "platform/core/GameObject.h"
#include "platform/io/Settings.h"
#include "platform/io/SettingsStore.h"
#include "platform/services/PlatformServices.h"
#include "services/AndroidNotifyBridge.h"
#include "services/ServicesComponents.h"
#include "tests/services/ServicesTestSupport.h"
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

namespace {

using servicestest::RecordingJavaBridge;
using Calls = std::vector<std::string>;

const std::string kTail = ", ONLY NOW, Only Now, Characters FREEEEEEEE!!!, Ting Ting!!!)";
const std::string kFirst = "ScheduleNotification(activity, 0, 86400" + kTail;
const std::string kSecond = "ScheduleNotification(activity, 1, 129600" + kTail;

// One run of the game on the device: an engine, the stored settings of `folder`, the recording
// Java side, and the notifier on its first frame.
class DeviceRun {
public:
    explicit DeviceRun(const std::filesystem::path& folder) : m_store(dv::SettingsStore::Open(folder)) {
        dv::Settings::Use(m_store.get());
        auto java = std::make_unique<RecordingJavaBridge>();
        m_java = java.get();
        dv::PlatformServices::UseJava(std::move(java));
        notify = dv::GameObject::Create("LocalNotify")->AddComponent<LocalNotify>();
        world.Step();
    }
    ~DeviceRun() { dv::Settings::Use(nullptr); }

    RecordingJavaBridge& java() { return *m_java; }
    void Pause(bool paused) {
        m_java->calls.clear();
        world.engine().NotifyPause(paused);
        world.Step();
    }

    dvtest::TestWorld world;
    LocalNotify* notify = nullptr;

private:
    std::unique_ptr<dv::SettingsStore> m_store;
    RecordingJavaBridge* m_java = nullptr;
};

TEST(LocalNotifyTest, TheBridgeTakesTheActivityAndThePluginClassWhenMade) {
    dvtest::TempDir folder;
    DeviceRun run(folder.Path());
    ASSERT_NE(dynamic_cast<AndroidNotifyBridge*>(run.notify->pluginBridge.get()), nullptr);
    EXPECT_EQ(run.java().lookups, (Calls{std::string(AndroidNotifyBridge::kPlayerClass) + ".currentActivity",
                                         AndroidNotifyBridge::kPluginClass}));
    // A first run: nothing shown or stored to cancel yet.
    EXPECT_EQ(run.java().calls, Calls{"ClearAllNotifications(activity)"});
}

TEST(LocalNotifyTest, EveryPauseArmsBothRemindersAndEveryResumeCancelsThem) {
    dvtest::TempDir folder;
    DeviceRun run(folder.Path());

    run.Pause(true);
    EXPECT_EQ(run.java().calls, (Calls{"ClearAllNotifications(activity)", kFirst, kSecond}));
    EXPECT_EQ(dv::Settings::GetInt("local_notifications"), 2);

    run.Pause(false);
    EXPECT_EQ(run.java().calls, (Calls{"ClearAllNotifications(activity)", "CancelNotification(activity, 0)",
                                       "CancelNotification(activity, 1)"}));
    EXPECT_EQ(dv::Settings::GetInt("local_notifications"), 2) << "cancelling leaves the count";

    // The second pause of the run arms them again (registered anew before each scheduling).
    run.Pause(true);
    EXPECT_EQ(run.java().calls, (Calls{"ClearAllNotifications(activity)", "CancelNotification(activity, 0)",
                                       "CancelNotification(activity, 1)", kFirst, kSecond}));
    EXPECT_EQ(dv::Settings::GetInt("local_notifications"), 2);

    run.java().calls.clear();
    run.world.engine().NotifyQuit();
    EXPECT_EQ(run.java().calls, (Calls{kFirst, kSecond})) << "quitting arms them too";
    EXPECT_EQ(dv::Settings::GetInt("local_notifications"), 2);
}

TEST(LocalNotifyTest, AFreshRunCancelsWhatTheLastRunScheduled) {
    dvtest::TempDir folder;
    {
        DeviceRun first(folder.Path());
        first.Pause(true);
    }
    DeviceRun second(folder.Path());
    EXPECT_EQ(second.java().calls,
              (Calls{"ClearAllNotifications(activity)", "CancelNotification(activity, 0)",
                     "CancelNotification(activity, 1)"}));
}

TEST(LocalNotifyTest, WithoutADeviceEachCallOnlyLogs) {
    dvtest::TestWorld world;
    dv::GameObject::Create("LocalNotify")->AddComponent<LocalNotify>();
    world.Step();
    world.engine().NotifyPause(true);
    std::vector<std::string> lines;
    for (const dv::LogRecord& record : world.log().Records()) {
        if (record.message.find("Notification") != std::string::npos) {
            lines.push_back(record.message);
        }
    }
    EXPECT_EQ(lines, (Calls{"Clear All Notifications", "Cancel All Notifications", "Clear All Notifications",
                            "Cancel All Notifications", "Register Schedule Notification",
                            "Register Schedule Notification", "Setup Schedule Notification"}));
}

TEST(LocalNotifyTest, ASecondNotifierRemovesItselfAndTheFirstStaysInCharge) {
    dvtest::TestWorld world;
    RegisterServicesComponents();
    auto* first = dv::GameObject::Create("Notify")->AddComponent<LocalNotify>();
    // A handle, not the pointer: the duplicate's memory goes at the end of the frame it removed
    // itself in, so the pointer dangles after the step.
    dv::Ref<LocalNotify> second(dv::GameObject::Create("Notify2")->AddComponent<LocalNotify>());
    world.Step();
    EXPECT_EQ(LocalNotify::Instance(), first);
    EXPECT_TRUE(first->gameObject().SurvivesLoads());
    EXPECT_FALSE(second) << "the duplicate is gone";
    EXPECT_EQ(world.log().Count(dv::LogLevel::Info, "Clear All Notifications"), 1);
    EXPECT_NE(dv::ComponentRegistry::Find("LocalNotify"), nullptr) << "a scene can carry it";
}

} // namespace
