// Registers the audio component types with the component registry, and the ".wav" / ".ogg"
// loaders with the resource layer, so templates can carry sources and clips load by path.
//
//   AudioSource   clip (resource path, "" for none), priority, volume, pitch, loop, playOnAwake
#pragma once

namespace dv {

void RegisterAudioComponents();

} // namespace dv
