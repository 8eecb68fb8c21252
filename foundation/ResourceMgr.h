// Loading game assets by resource path ("UI/TitlePanel", "Sound/getitem", "Model/F_police").
//
// Every function returns nullptr when the path names no asset or the asset is of another kind;
// none of them logs an error of its own (the resource layer reports broken files).
#pragma once

#include "platform/assets/Resources.h"
#include "platform/assets/Template.h"
#include "platform/core/GameObject.h"

#include <string>
#include <string_view>
#include <type_traits>

class ResourceMgr {
public:
    static const std::string UIRootPath; // "UI/"
    static const std::string SoundPath;  // "Sound/"

    static dv::Resource* Load(std::string_view path);
    static dv::Resource* LoadUI(std::string_view path);
    // Only audio clips: another kind stored under the path gives nullptr.
    static dv::Resource* LoadSound(std::string_view path);

    // A copy of the template under UIRootPath + path, placed in the scene.
    static dv::GameObject* InstantiateUI(std::string_view path);

    // A copy of the template under `path`, as T: a GameObject, a Transform, or the copy's first
    // component of type T (nullptr when it has none; the copy then stays in the scene, as the
    // copy was made before its type could be seen).
    template <class T> static T* Instantiate(std::string_view path) {
        dv::GameObject* copy = InstantiateTemplate(path);
        if (copy == nullptr) {
            return nullptr;
        }
        if constexpr (std::is_same_v<T, dv::GameObject>) {
            return copy;
        } else if constexpr (std::is_same_v<T, dv::Transform>) {
            return &copy->transform();
        } else {
            return copy->GetComponent<T>();
        }
    }

    // A copy of the template under `path` and the copy's component of type T.
    template <class T> static T* InstAndGetComponent(std::string_view path) {
        dv::GameObject* copy = InstantiateTemplate(path);
        return copy != nullptr ? copy->GetComponent<T>() : nullptr;
    }

    // Loaded resources stay cached for the whole run; there is nothing to clear.
    static void Clear() {}

private:
    static dv::GameObject* InstantiateTemplate(std::string_view path);
};
