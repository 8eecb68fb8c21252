// The reminders' way to the device's notification plugin. LocalNotify passes each call straight
// through; AndroidNotifyBridge talks to the plugin, EditorNotifyBridge only logs.
#pragma once

#include <cstdint>
#include <string>

class INotifyBridge {
public:
    virtual ~INotifyBridge() = default;
    // Removes the reminders already shown.
    virtual void ClearAllNotifications() = 0;
    // Cancels the reminders the last scheduling handed over (in this run or an earlier one).
    virtual void CancelAllNotifications() = 0;
    // Queues one reminder, `delaySeconds` after the moment it is scheduled.
    virtual void RegisterScheduleNotification(int32_t delaySeconds, const std::string& content,
                                              const std::string& title, const std::string& ticker) = 0;
    // Hands every queued reminder to the plugin and empties the queue.
    virtual void SetScheduleNotification() = 0;
};
