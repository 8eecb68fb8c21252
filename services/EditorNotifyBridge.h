// The reminders without a device: each call only writes its log line.
#pragma once

#include "services/INotifyBridge.h"

class EditorNotifyBridge final : public INotifyBridge {
public:
    void ClearAllNotifications() override;
    void CancelAllNotifications() override;
    void RegisterScheduleNotification(int32_t delaySeconds, const std::string& content,
                                      const std::string& title, const std::string& ticker) override;
    void SetScheduleNotification() override;
};
