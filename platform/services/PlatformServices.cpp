/*
 * Holds one set of service objects and hands out access to them. Each call goes through Current(),
 * which rebuilds the set when the engine's generation has changed, so references and pointers from
 * an earlier engine, or from before a Use call on that slot, must not be kept.
 */
#include "platform/services/PlatformServices.h"

#include "platform/core/Engine.h"

namespace dv {

namespace PlatformServices {

namespace {
struct Slots {
    std::unique_ptr<SocialSdk> sdk;
    std::unique_ptr<SocialService> social;
    std::unique_ptr<JavaBridge> java;
    uint64_t generation = 0;
    bool filled = false;
};

// The slots of the running engine; a new engine starts again from the desktop set.
Slots& Current() {
    static Slots slots;
    const uint64_t generation = Engine::Generation();
    // `filled` covers the first call, when the generation could equal the initial 0.
    if (!slots.filled || slots.generation != generation) {
        slots.sdk = std::make_unique<LocalSocialSdk>();
        slots.social = std::make_unique<LocalSocialService>();
        slots.java.reset();
        slots.generation = generation;
        slots.filled = true;
    }
    return slots;
}
} // namespace

SocialSdk& Sdk() {
    return *Current().sdk;
}

SocialService& Social() {
    return *Current().social;
}

JavaBridge* Java() {
    return Current().java.get();
}

void UseSdk(std::unique_ptr<SocialSdk> sdk) {
    // Null brings back the local SDK, so Sdk() can dereference without a check.
    Current().sdk = sdk ? std::move(sdk) : std::make_unique<LocalSocialSdk>();
}

void UseSocial(std::unique_ptr<SocialService> social) {
    Current().social = social ? std::move(social) : std::make_unique<LocalSocialService>();
}

void UseJava(std::unique_ptr<JavaBridge> java) {
    Current().java = std::move(java);
}

} // namespace PlatformServices

} // namespace dv
