/*
 * Builds an asset path from a fixed folder and the caller's name, loads it through dv::Resources,
 * and copies the result into the scene where asked; a failed load passes through as nullptr.
 */
#include "foundation/ResourceMgr.h"

const std::string ResourceMgr::UIRootPath = "UI/";
const std::string ResourceMgr::SoundPath = "Sound/";

dv::Resource* ResourceMgr::Load(std::string_view path) {
    return dv::Resources::Load(path);
}

dv::Resource* ResourceMgr::LoadUI(std::string_view path) {
    return Load(UIRootPath + std::string(path));
}

dv::Resource* ResourceMgr::LoadSound(std::string_view path) {
    dv::Resource* resource = Load(SoundPath + std::string(path));
    // The kind is known only after loading: "getitem" loads "Sound/getitem", which is dropped here
    // unless it is a clip.
    return resource != nullptr && resource->Kind() == dv::ResourceKind::AudioClip ? resource : nullptr;
}

dv::GameObject* ResourceMgr::InstantiateUI(std::string_view path) {
    dv::Resource* resource = LoadUI(path);
    return resource != nullptr ? dv::Instantiate(*resource) : nullptr;
}

dv::GameObject* ResourceMgr::InstantiateTemplate(std::string_view path) {
    dv::Resource* resource = Load(path);
    return resource != nullptr ? dv::Instantiate(*resource) : nullptr;
}
