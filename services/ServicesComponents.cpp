#include "services/ServicesComponents.h"

#include "platform/assets/ComponentRegistry.h"
#include "services/AchievementPanel.h"
#include "services/CpiPanel.h"
#include "services/LeaderboardPanel.h"
#include "services/LocalNotify.h"
#include "services/SocialMgr.h"
#include "services/SoundMgr.h"
#include "ui/UIBasePanel.h"

void RegisterServicesComponents() {
    // The managers and the notifier fill themselves at run time; a scene may carry them with no
    // fields set.
    dv::ComponentRegistry::Register<SoundMgr>("SoundMgr");
    dv::ComponentRegistry::Register<SocialMgr>("SocialMgr");
    dv::ComponentRegistry::Register<LocalNotify>("LocalNotify");
    // Panels inherit the panel settings; the game's UI registration must have run first.
    dv::ComponentRegistry::Register<CpiPanel, UIBasePanel>("CpiPanel");
    dv::ComponentRegistry::Register<AchievementPanel, UIBasePanel>("AchievementPanel");
    dv::ComponentRegistry::Register<LeaderboardPanel, UIBasePanel>("LeaderboardPanel");
}
