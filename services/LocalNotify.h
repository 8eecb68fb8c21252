// The reminders: two notifications armed when the user leaves the game (24 and 36 hours later),
// removed when the game comes back.
//
// One LocalNotify lives in "StartScene" and survives scene loads (a second one removes itself).
// Its bridge is the Android plugin's when the platform has a Java side, the logging one
// otherwise.
//
//   first frame          clear all, cancel all (the ids the last scheduling, maybe of an earlier
//                        run, handed over)
//   pause / resume       clear all, cancel all; on pause the two reminders are registered and
//                        scheduled
//   quit                 the two reminders are registered and scheduled
//
// Scheduling empties the bridge's queue, so the two reminders are registered again right
// before every scheduling: every pause arms them, not just the first of a run.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "services/INotifyBridge.h"

#include <memory>

class LocalNotify : public dv::Component {
public:
    // The one live notifier of the running engine; nullptr when there is none.
    static LocalNotify* Instance();

    std::unique_ptr<INotifyBridge> pluginBridge;

    void ClearAllNotifications();
    void CancelAllNotifications();
    void RegisterScheduleNotification(int32_t delaySeconds, const std::string& content,
                                      const std::string& title, const std::string& ticker);
    // Schedules what is registered, then flushes the stored settings.
    void SetScheduleNotification();

    void Awake() override;
    void Start() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

private:
    // Registers the two reminders and schedules them.
    void ArmReminders();
};
