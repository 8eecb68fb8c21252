/*
 * Takes the place of a notification plugin by writing one fixed log line per call; nothing is
 * queued, shown or cancelled, and no call depends on an earlier one.
 */
#include "services/EditorNotifyBridge.h"

#include "platform/core/Log.h"

void EditorNotifyBridge::ClearAllNotifications() {
    dv::Log::Info("Clear All Notifications");
}

void EditorNotifyBridge::CancelAllNotifications() {
    dv::Log::Info("Cancel All Notifications");
}

// The arguments are dropped, so two different reminders leave the same line.
void EditorNotifyBridge::RegisterScheduleNotification(int32_t delaySeconds, const std::string& content,
                                                      const std::string& title, const std::string& ticker) {
    (void)delaySeconds;
    (void)content;
    (void)title;
    (void)ticker;
    dv::Log::Info("Register Schedule Notification");
}

void EditorNotifyBridge::SetScheduleNotification() {
    dv::Log::Info("Setup Schedule Notification");
}
