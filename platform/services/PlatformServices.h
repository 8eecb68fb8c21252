// The outside services the game reaches: the social network's SDK, the platform's social
// service and the Java bridge.
//
// Each slot belongs to one engine, like the game's managers: a new engine (a new test) starts
// with the desktop implementations (LocalSocialSdk, LocalSocialService) and no Java bridge.
// A phone build, or a test, installs its own with the Use... calls after the engine exists.
#pragma once

#include "platform/services/JavaBridge.h"
#include "platform/services/SocialSdk.h"
#include "platform/services/SocialService.h"

#include <memory>

namespace dv {

namespace PlatformServices {

SocialSdk& Sdk();
SocialService& Social();
// nullptr when this platform has no Java side.
JavaBridge* Java();

void UseSdk(std::unique_ptr<SocialSdk> sdk);
void UseSocial(std::unique_ptr<SocialService> social);
void UseJava(std::unique_ptr<JavaBridge> java);

} // namespace PlatformServices

} // namespace dv
