// Templates: JSON node trees that are copied into the scene, and copies of live objects.
//
// A node:
//   {
//     "name": "StartButton",            object name (a template's root defaults to its file name)
//     "active": true,                   own active flag (default true)
//     "layer": 5 or "UILayer",          layer number or name (default 0)
//     "position": [x, y, z],            local position
//     "rotation": [x, y, z] | [x, y, z, w]   local rotation: Euler degrees or a quaternion
//     "scale": [x, y, z],
//     "components": [ { "type": "UIButton", "enabled": true, "<field>": value, ... } ],
//     "children": [ node, ... ],
//     "template": "UI/Button"           this node is a copy of that template; the keys above
//   }                                   then override its root (components and children append)
//
// References between objects are {"ref": "path"}: names separated by '/', "#i" for the i-th
// child, ".." for a parent. A path starts at the root of the template it is written in ("" is
// that root; in a scene the first name is that of a root object), except that a path whose
// first segment is "." or ".." starts at the object that carries the component.
//
// Copying builds the whole tree first — objects, components, fields, resolved references — and
// only then runs the creation hooks (GameObject::Awaken). The copy's root is named after the
// original followed by "(Clone)".
#pragma once

#include "platform/assets/ComponentRegistry.h"
#include "platform/assets/Json.h"
#include "platform/assets/Resources.h"
#include "platform/core/GameObject.h"

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace dv {

class Template final : public Resource {
public:
    Template(std::string path, Json root, ResourceKind kind = ResourceKind::Template);
    static std::unique_ptr<Resource> LoadFile(const std::filesystem::path& file, const std::string& path,
                                              ResourceKind kind = ResourceKind::Template);

    const Json& Root() const { return m_root; }
    // The name a copy's root is given before "(Clone)".
    std::string RootName() const;

    // True on the first call only: problems met while copying are reported on the first copy,
    // since pools copy the same template hundreds of times.
    bool TakeFirstReport() const { return !std::exchange(m_reported, true); }

private:
    Json m_root;
    mutable bool m_reported = false;
};

// Builds dormant object trees from nodes. Used by copies and by the scene loader.
class TreeBuilder {
public:
    explicit TreeBuilder(std::string source) : m_source(std::move(source)) {}

    // Builds a dormant tree for `node`; `defaultName` names the root when the node has no name.
    GameObject* Build(const Json& node, const std::string& defaultName);
    // Scene mode: references written in inline nodes start at a scene root ("Root/Child");
    // otherwise they start at the root of the tree being built.
    void SetSceneMode(bool sceneMode) { m_sceneMode = sceneMode; }
    // Resolves every reference met so far. `sceneRoots` serves paths written at scene level.
    void ResolveReferences(const std::vector<GameObject*>& sceneRoots = {});
    // Objects outside the built trees, for copies of live objects.
    void SetExternal(const std::unordered_map<int64_t, Ref<Object>>* external) { m_external = external; }
    // Type names met that the registry does not know, in the order met.
    const std::vector<std::string>& UnknownTypes() const { return m_unknownTypes; }
    // Other problems met (fields that do not fit, references that lead nowhere), one line each.
    const std::vector<std::string>& Problems() const { return m_problems; }
    // Logs one warning per unknown type and one per problem.
    void ReportProblems() const;

private:
    GameObject* BuildNode(const Json& node, const std::string& defaultName, GameObject* base);
    void ApplyNode(GameObject& go, const Json& node, GameObject* base);
    void AddComponents(GameObject& go, const Json& list, GameObject* base);
    Object* ResolvePath(const std::string& path, GameObject* base, GameObject* owner,
                        const std::vector<GameObject*>& sceneRoots) const;

    struct Pending {
        Json value;
        ReadContext::Assign assign;
        GameObject* base;
        GameObject* owner; // the object whose component holds the reference
        std::string where;
    };
    std::string m_source;
    std::vector<Pending> m_pending;
    std::vector<std::string> m_unknownTypes;
    std::set<std::string> m_unknownSeen;
    std::vector<std::string> m_problems;
    bool m_sceneMode = false;
    const std::unordered_map<int64_t, Ref<Object>>* m_external = nullptr;
    int m_depth = 0;
};

// Writes a live tree as a node, with its components' current field values.
Json WriteTree(const GameObject& root, WriteContext& context);

// Copies. The copy's creation hooks run before these return. With a parent, the copy keeps
// the template's local pose under it.
GameObject* Instantiate(const Template& original, Transform* parent = nullptr);
GameObject* Instantiate(const Template& original, const Vector3& position, const Quaternion& rotation,
                        Transform* parent = nullptr);
GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
// A copy of a component's object; returns the copy's component of the same type.
template <class T> T* Instantiate(const T& component, Transform* parent = nullptr) {
    GameObject* copy = Instantiate(component.gameObject(), parent);
    return copy != nullptr ? copy->template GetComponent<T>() : nullptr;
}
// A copy of a resource that is a template (nullptr for other kinds).
GameObject* Instantiate(const Resource& original, Transform* parent = nullptr);

} // namespace dv
