/*
 * Keeps one notifier across scene loads and turns the application's start, pause, resume and quit
 * into calls on a notification bridge. Awake claims the instance slot and picks the bridge, so it
 * has to run before the other callbacks can reach a plugin. ArmReminders hands the fixed table to
 * the bridge entry by entry and then schedules the lot.
 */
#include "services/LocalNotify.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/io/Settings.h"
#include "platform/services/PlatformServices.h"
#include "services/AndroidNotifyBridge.h"
#include "services/EditorNotifyBridge.h"

namespace {

struct Reminder {
    int32_t delaySeconds;
    const char* title;
    const char* content;
    const char* ticker;
};

// Both the same but for the delay: 24 hours, then 36 hours.
constexpr Reminder kReminders[] = {
    {86400, "ONLY NOW", "Only Now, Characters FREEEEEEEE!!!", "Ting Ting!!!"},
    {129600, "ONLY NOW", "Only Now, Characters FREEEEEEEE!!!", "Ting Ting!!!"},
};

struct InstanceSlot {
    dv::Ref<LocalNotify> instance;
    uint64_t generation = 0;

    // A new engine generation in the same process drops the reference left by the previous one, so
    // its first notifier is not taken for a duplicate.
    static InstanceSlot& Get() {
        static InstanceSlot slot;
        if (slot.generation != dv::Engine::Generation()) {
            slot.instance = nullptr;
            slot.generation = dv::Engine::Generation();
        }
        return slot;
    }
};

} // namespace

LocalNotify* LocalNotify::Instance() {
    return InstanceSlot::Get().instance.Get();
}

void LocalNotify::Awake() {
    InstanceSlot& slot = InstanceSlot::Get();
    // A second notifier leaves before it gets a bridge, so its pluginBridge stays null and the
    // forwarding methods below do not reach a plugin.
    if (slot.instance && slot.instance.Get() != this) {
        dv::Destroy(this);
        return;
    }
    slot.instance = this;
    if (dv::JavaBridge* java = dv::PlatformServices::Java()) {
        pluginBridge = std::make_unique<AndroidNotifyBridge>(*java);
    } else {
        pluginBridge = std::make_unique<EditorNotifyBridge>();
    }
    gameObject().MarkSurvivesLoads();
}

void LocalNotify::OnDestroy() {
    InstanceSlot& slot = InstanceSlot::Get();
    // A duplicate being destroyed must leave the slot alone, or Instance() would lose the live
    // notifier.
    if (slot.instance.Get() == this) {
        slot.instance = nullptr;
    }
}

void LocalNotify::Start() {
    ClearAllNotifications();
    CancelAllNotifications();
}

void LocalNotify::OnApplicationPause(bool paused) {
    // Clearing and cancelling come before arming; the other way round would cancel the reminders
    // just scheduled.
    ClearAllNotifications();
    CancelAllNotifications();
    if (paused) {
        ArmReminders();
    }
}

void LocalNotify::OnApplicationQuit() {
    ArmReminders();
}

void LocalNotify::ArmReminders() {
    for (const Reminder& reminder : kReminders) {
        RegisterScheduleNotification(reminder.delaySeconds, reminder.content, reminder.title,
                                     reminder.ticker);
    }
    SetScheduleNotification();
}

void LocalNotify::ClearAllNotifications() {
    if (pluginBridge) {
        pluginBridge->ClearAllNotifications();
    }
}

void LocalNotify::CancelAllNotifications() {
    if (pluginBridge) {
        pluginBridge->CancelAllNotifications();
    }
}

void LocalNotify::RegisterScheduleNotification(int32_t delaySeconds, const std::string& content,
                                               const std::string& title, const std::string& ticker) {
    if (pluginBridge) {
        pluginBridge->RegisterScheduleNotification(delaySeconds, content, title, ticker);
    }
}

void LocalNotify::SetScheduleNotification() {
    if (pluginBridge) {
        pluginBridge->SetScheduleNotification();
    }
    // Runs even when there is no bridge, so leaving the game also writes the settings.
    dv::Settings::Save();
}
