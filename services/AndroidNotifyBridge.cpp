/*
 * Reminders are first collected in a queue and reach the plugin together when
 * SetScheduleNotification runs. That call also stores how many there were, which is all
 * CancelAllNotifications needs to find them again, even in a later run. Cancel the old batch
 * before scheduling a new one, because the new count replaces the old.
 */
#include "services/AndroidNotifyBridge.h"

#include "platform/core/Log.h"
#include "platform/io/Settings.h"

AndroidNotifyBridge::AndroidNotifyBridge(dv::JavaBridge& java) : m_java(java) {
    activity = m_java.GetStaticObjectField(kPlayerClass, kActivityField, kActivitySignature);
    pluginClass = m_java.FindClass(kPluginClass);
    if (!activity || pluginClass == 0) {
        dv::Log::Warning(std::string("reminders: the notification plugin ") + kPluginClass +
                         " or the current activity is missing; reminders will not reach the device");
    }
}

void AndroidNotifyBridge::ClearAllNotifications() {
    m_java.CallStaticVoid(pluginClass, "ClearAllNotifications", {activity});
}

void AndroidNotifyBridge::CancelAllNotifications() {
    const int count = dv::Settings::GetInt(kCountKey, 0);
    // After a batch of 5 this cancels ids 0 to 4. Had a batch of 2 been scheduled in between, ids
    // 2 to 4 would be out of reach.
    for (int32_t id = 0; id < count; ++id) {
        m_java.CallStaticVoid(pluginClass, "CancelNotification", {activity, id});
    }
}

void AndroidNotifyBridge::RegisterScheduleNotification(int32_t delaySeconds, const std::string& content,
                                                       const std::string& title, const std::string& ticker) {
    // The parameters bring content before title, while the struct takes title first; both are
    // strings, so the compiler would not notice a mix-up.
    scheduleNotifications.emplace_back(delaySeconds, title, content, ticker);
}

void AndroidNotifyBridge::SetScheduleNotification() {
    for (size_t i = 0; i < scheduleNotifications.size(); ++i) {
        const AndroidNotifyContent& reminder = scheduleNotifications[i];
        // The place in the queue is the id, which keeps ids gapless from 0 as the cancel loop
        // expects.
        m_java.CallStaticVoid(pluginClass, "ScheduleNotification",
                              {activity, static_cast<int32_t>(i), reminder.delaySeconds, reminder.title,
                               reminder.content, reminder.ticker});
    }
    dv::Settings::SetInt(kCountKey, static_cast<int>(scheduleNotifications.size()));
    scheduleNotifications.clear();
}
