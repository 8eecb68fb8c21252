// The reminders on Android: the notification plugin's Java class, reached through the Java
// bridge (dv::JavaBridge; JNI on the device).
//
// Plugin calls, all static, the activity first:
//   ClearAllNotifications(Activity)
//   CancelNotification(Activity, int id)
//   ScheduleNotification(Activity, int id, int delaySeconds, String title, String content, String ticker)
// The number of reminders handed over by the last scheduling is kept in the stored setting
// "local_notifications"; their ids are 0 up to that number minus one, so a later resume, or the
// next run, can cancel them.
#pragma once

#include "platform/services/JavaBridge.h"
#include "services/AndroidNotifyContent.h"
#include "services/INotifyBridge.h"

#include <vector>

class AndroidNotifyBridge final : public INotifyBridge {
public:
    static constexpr const char* kCountKey = "local_notifications";
    static constexpr const char* kPluginClass = "org/duskvale/notify/NotifyPlugin";
    // The player class keeps the running activity in a static field.
    static constexpr const char* kPlayerClass = "org/duskvale/DuskvaleActivity";
    static constexpr const char* kActivityField = "currentActivity";
    static constexpr const char* kActivitySignature = "Landroid/app/Activity;";

    // Takes the current activity from the player class and opens the plugin's class.
    explicit AndroidNotifyBridge(dv::JavaBridge& java);

    void ClearAllNotifications() override;
    void CancelAllNotifications() override;
    void RegisterScheduleNotification(int32_t delaySeconds, const std::string& content,
                                      const std::string& title, const std::string& ticker) override;
    void SetScheduleNotification() override;

    dv::JavaRef pluginClass = 0;
    dv::JavaObject activity;
    std::vector<AndroidNotifyContent> scheduleNotifications; // registered, not yet scheduled

private:
    dv::JavaBridge& m_java;
};
