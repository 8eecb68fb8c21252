/*
 * Describes AudioSource to the component registry as named values. Apart from playOnAwake, which
 * is bound straight to its field, each is a getter and setter pair that goes through the source's
 * own methods, so loaded numbers are clamped as they are in code.
 */
#include "platform/audio/AudioComponents.h"

#include "platform/assets/ComponentRegistry.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"

namespace dv {

void RegisterAudioComponents() {
    AudioClip::RegisterLoaders();
    ComponentRegistry::Register<AudioSource>("AudioSource")
        .Property<std::string>(
            "clip",
            [](const AudioSource& s) { return s.clip() != nullptr ? s.clip()->Path() : std::string(); },
            [](AudioSource& s, const std::string& path) {
                // An empty path clears the clip without a lookup. A path that fails to load also
                // arrives as nullptr, so the source ends with no clip.
                s.SetClip(path.empty() ? nullptr : AudioClip::Load(path));
            })
        .Property<int>(
            "priority", [](const AudioSource& s) { return s.priority(); },
            [](AudioSource& s, const int& v) { s.SetPriority(v); })
        .Property<float>(
            "volume", [](const AudioSource& s) { return s.volume(); },
            [](AudioSource& s, const float& v) { s.SetVolume(v); })
        .Property<float>(
            "pitch", [](const AudioSource& s) { return s.pitch(); },
            [](AudioSource& s, const float& v) { s.SetPitch(v); })
        .Property<bool>(
            "loop", [](const AudioSource& s) { return s.loop(); },
            [](AudioSource& s, const bool& v) { s.SetLoop(v); })
        .Field("playOnAwake", &AudioSource::playOnAwake);
}

} // namespace dv
