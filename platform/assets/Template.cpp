/*
 * Turns JSON nodes into dormant object trees, writes live trees back into JSON, and makes copies
 * from either source. Building runs in two phases: BuildNode, ApplyNode and AddComponents recurse
 * through the nodes and queue the references they meet in m_pending, then ResolveReferences turns
 * these into objects once the whole tree exists. Bad input mostly costs just the key, component or
 * node concerned and leaves a line for ReportProblems, so that call belongs after resolving. A
 * copy of a live object goes through WriteTree and the same builder, and Finish then names, places
 * and awakens the result.
 */
#include "platform/assets/Template.h"

#include "platform/core/Layers.h"
#include "platform/core/Log.h"

#include <charconv>
#include <optional>

namespace dv {

namespace {

// Nested templates deeper than this are taken for a template that contains itself.
constexpr int kMaxNesting = 16;

// Takes exactly three numbers, integers included. On false, `out` keeps its old value, because it
// is assigned only after the elements have been checked.
bool ReadVector(const Json& j, Vector3& out) {
    if (!j.is_array() || j.size() != 3) {
        return false;
    }
    for (const auto& v : j) {
        if (!v.is_number()) {
            return false;
        }
    }
    out = Vector3(j[0].get<float>(), j[1].get<float>(), j[2].get<float>());
    return true;
}

// Reads "#0" as 0 and "#12" as 12. "#", "#1a", "#-1" and a number too large for int give nullopt,
// and the callers then treat the segment as an ordinary name.
std::optional<int> ParseChildIndex(std::string_view segment) {
    if (segment.size() < 2 || segment[0] != '#') {
        return std::nullopt;
    }
    int index = -1;
    auto [end, ec] = std::from_chars(segment.data() + 1, segment.data() + segment.size(), index);
    // from_chars stops at the first character it cannot use and still reports success, so the
    // `end` comparison is what rejects "#1a". It also accepts a minus sign, hence the test for a
    // negative index.
    if (ec != std::errc() || end != segment.data() + segment.size() || index < 0) {
        return std::nullopt;
    }
    return index;
}

// An index takes precedence over a name: with two children "#2" gives nullptr, even if one of them
// is named "#2". Among children of the same name the first one is found.
GameObject* ChildBySegment(GameObject& parent, std::string_view segment) {
    const auto& children = parent.transform().Children();
    if (auto index = ParseChildIndex(segment)) {
        return *index < static_cast<int>(children.size()) ? &children[*index]->gameObject() : nullptr;
    }
    for (Transform* child : children) {
        if (child->gameObject().Name() == segment) {
            return &child->gameObject();
        }
    }
    return nullptr;
}

} // namespace

// ---- Template ----

Template::Template(std::string path, Json root, ResourceKind kind)
    : Resource(std::move(path), kind), m_root(std::move(root)) {}

std::unique_ptr<Resource> Template::LoadFile(const std::filesystem::path& file, const std::string& path,
                                             ResourceKind kind) {
    auto text = Resources::ReadFile(file);
    if (!text) {
        Log::Error("template " + path + ": cannot read " + file.string());
        return nullptr;
    }
    // ParseJson gets the template's path as a label. Its failure is passed on as nullptr without
    // another log line here.
    auto root = ParseJson(*text, "template " + path);
    if (!root) {
        return nullptr;
    }
    // Valid JSON can also be a list or a bare number. RootName and the builder look up keys in the
    // root, so it has to be an object.
    if (!root->is_object()) {
        Log::Error("template " + path + ": the file must hold one JSON object");
        return nullptr;
    }
    return std::make_unique<Template>(path, std::move(*root), kind);
}

// A missing name, or one that is not a string, falls back to the resource's own name.
std::string Template::RootName() const {
    auto it = m_root.find("name");
    if (it != m_root.end() && it->is_string()) {
        return it->get<std::string>();
    }
    return Name();
}

// ---- TreeBuilder ----

GameObject* TreeBuilder::Build(const Json& node, const std::string& defaultName) {
    return BuildNode(node, defaultName, nullptr);
}

// `base` is the object from which reference paths in this node start. A node with a usable
// template is built in two layers: the template's root first, then this node's keys on top. A
// template value that is not a string, or a template that is not found, falls through to a plain
// object, while nesting too deep yields nullptr.
GameObject* TreeBuilder::BuildNode(const Json& node, const std::string& defaultName, GameObject* base) {
    if (!node.is_object()) {
        m_problems.push_back(m_source + ": a node that is not a JSON object was skipped");
        return nullptr;
    }
    auto templateIt = node.find("template");
    if (templateIt != node.end()) {
        if (!templateIt->is_string()) {
            m_problems.push_back(m_source + ": \"template\" must be a resource path");
        } else if (m_depth >= kMaxNesting) {
            // m_depth is the number of templates being expanded around this node. The outermost is
            // met at depth 0, so 16 levels expand and the 17th is refused, which ends the
            // recursion of a template that contains itself.
            m_problems.push_back(m_source + ": templates nested too deep at " +
                                 templateIt->get<std::string>() + " (does a template contain itself?)");
            return nullptr;
        } else {
            std::string path = templateIt->get<std::string>();
            const Template* nested = Resources::Load<Template>(path);
            // The kind is checked as well as the pointer, since a Template object can be
            // constructed with another ResourceKind.
            if (nested == nullptr || nested->Kind() != ResourceKind::Template) {
                m_problems.push_back(m_source + ": template " + path +
                                     " not found; the node is built without it");
            } else {
                // The nested template's own references start at its own root.
                ++m_depth;
                GameObject* go = BuildNode(nested->Root(), nested->RootName(), nullptr);
                --m_depth;
                if (go == nullptr) {
                    return nullptr;
                }
                // Without a name of its own the node keeps the name of the template's root, and
                // `defaultName` goes unused. Renaming comes before ApplyNode so that problem lines
                // carry the final name.
                auto name = node.find("name");
                if (name != node.end() && name->is_string()) {
                    go->SetName(name->get<std::string>());
                }
                ApplyNode(*go, node, base);
                return go;
            }
        }
    }

    std::string name = defaultName;
    auto nameIt = node.find("name");
    if (nameIt != node.end() && nameIt->is_string()) {
        name = nameIt->get<std::string>();
    }
    GameObject* go = GameObject::CreateDormant(std::move(name));
    // Outside scene mode, a plain node built without a base becomes the base itself, and ApplyNode
    // hands it down to the components and inline children below.
    if (base == nullptr && !m_sceneMode) {
        base = go;
    }
    ApplyNode(*go, node, base);
    return go;
}

// Applies only the keys that are present. A missing or malformed key leaves the object's current
// value, which is how a node can override just part of a template's root.
void TreeBuilder::ApplyNode(GameObject& go, const Json& node, GameObject* base) {
    const std::string where = m_source + " " + go.Name();
    if (auto it = node.find("active"); it != node.end()) {
        if (it->is_boolean()) {
            go.SetActive(it->get<bool>());
        } else {
            m_problems.push_back(where + ": \"active\" must be true or false");
        }
    }
    if (auto it = node.find("layer"); it != node.end()) {
        // Anything that is neither an integer nor a string, such as 2.5, leaves -1 here and is
        // reported by the range check below.
        int layer = -1;
        if (it->is_number_integer()) {
            layer = it->get<int>();
        } else if (it->is_string()) {
            layer = Layers::NameToLayer(it->get<std::string>());
        }
        if (layer >= 0 && layer < Layers::kCount) {
            go.SetLayer(layer);
        } else {
            m_problems.push_back(where + ": unknown layer " + it->dump());
        }
    }
    Transform& t = go.transform();
    Vector3 v;
    if (auto it = node.find("position"); it != node.end()) {
        if (ReadVector(*it, v)) {
            t.SetLocalPosition(v);
        } else {
            m_problems.push_back(where + ": \"position\" must be [x, y, z]");
        }
    }
    if (auto it = node.find("rotation"); it != node.end()) {
        // The field codec does the reading, so a node accepts the same rotation forms as a
        // Quaternion field of a component. It demands a context, whose contents are not used here.
        Quaternion q;
        ReadContext unused;
        if (FieldCodec<Quaternion>::Read(*it, q, unused)) {
            t.SetLocalRotation(q);
        } else {
            m_problems.push_back(
                where + ": \"rotation\" must be Euler degrees [x, y, z] or a quaternion [x, y, z, w]");
        }
    }
    if (auto it = node.find("scale"); it != node.end()) {
        if (ReadVector(*it, v)) {
            t.SetLocalScale(v);
        } else {
            m_problems.push_back(where + ": \"scale\" must be [x, y, z]");
        }
    }
    if (auto it = node.find("components"); it != node.end()) {
        if (it->is_array()) {
            AddComponents(go, *it, base);
        } else {
            m_problems.push_back(where + ": \"components\" must be a list");
        }
    }
    if (auto it = node.find("children"); it != node.end()) {
        if (!it->is_array()) {
            m_problems.push_back(where + ": \"children\" must be a list");
            return;
        }
        // Each child is built with its whole subtree before it is attached. Paths with ".." still
        // work, because references are resolved only after building. A child that could not be
        // built is left out and takes up no "#i" index. Passing false keeps the local pose just
        // read from the node.
        for (const Json& childNode : *it) {
            if (GameObject* child = BuildNode(childNode, "GameObject", base)) {
                child->transform().SetParent(&t, false);
            }
        }
    }
}

// A faulty entry is skipped and the rest of the list still applies. The component joins the object
// before its fields are read, so a bad field value costs only that field, not the component.
void TreeBuilder::AddComponents(GameObject& go, const Json& list, GameObject* base) {
    for (const Json& entry : list) {
        auto typeIt = entry.is_object() ? entry.find("type") : entry.end();
        if (!entry.is_object() || typeIt == entry.end() || !typeIt->is_string()) {
            m_problems.push_back(m_source + " " + go.Name() +
                                 ": a component entry without a \"type\" was skipped");
            continue;
        }
        const std::string type = typeIt->get<std::string>();
        const ComponentTypeInfo* info = ComponentRegistry::Find(type);
        if (info == nullptr) {
            // The set admits each type name once while the list keeps the order: a type missing on
            // ten objects gives one entry.
            if (m_unknownSeen.insert(type).second) {
                m_unknownTypes.push_back(type);
            }
            continue;
        }
        std::unique_ptr<Component> made = info->create ? info->create() : nullptr;
        if (made == nullptr) {
            m_problems.push_back(m_source + ": component type " + type + " cannot be made from data");
            continue;
        }
        Component* component = go.AddComponent(std::move(made));
        const std::string where = m_source + " " + go.Name() + " " + type;
        for (auto member = entry.begin(); member != entry.end(); ++member) {
            const std::string& key = member.key();
            // "type" and "enabled" are handled before the field lookup, so a registered field with
            // either name cannot be set from data.
            if (key == "type") {
                continue;
            }
            if (key == "enabled") {
                if (member->is_boolean()) {
                    component->SetEnabled(member->get<bool>());
                } else {
                    m_problems.push_back(where + ": \"enabled\" must be true or false");
                }
                continue;
            }
            const FieldInfo* field = info->FindField(key);
            if (field == nullptr) {
                m_problems.push_back(where + ": no field named " + key);
                continue;
            }
            // A new context for each field ties the references it gathers to that field's name. If
            // the read fails, they are dropped together with the value.
            ReadContext ctx;
            if (!field->read(*component, *member, ctx)) {
                m_problems.push_back(where + ": the value of " + key +
                                     " does not fit the field: " + member->dump());
                continue;
            }
            // The target may not be built yet, so the reference waits in m_pending along with its
            // assign callback. The raw `base` and `go` pointers must stay valid until
            // ResolveReferences runs.
            for (auto& pending : ctx.PendingReferences()) {
                m_pending.push_back(
                    {std::move(pending.value), std::move(pending.assign), base, &go, where + "." + key});
            }
        }
    }
}

// Walks a path one segment at a time. From a base, "Panel/#1/.." goes to the child Panel, to its
// second child, and back to Panel; an empty path gives the base itself. nullptr means that some
// step led nowhere.
Object* TreeBuilder::ResolvePath(const std::string& path, GameObject* base, GameObject* owner,
                                 const std::vector<GameObject*>& sceneRoots) const {
    std::vector<std::string_view> segments;
    std::string_view rest = path;
    // The segments are views into `path` and must not outlive it. "A//B" splits into "A", "" and
    // "B", and the walk skips the empty one; "A/" gives just "A".
    while (!rest.empty()) {
        size_t slash = rest.find('/');
        segments.push_back(rest.substr(0, slash));
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    }
    GameObject* current = base;
    size_t i = 0;
    // The index stays 0 here, so the loop below still handles this first segment: "." stays at the
    // owner, ".." moves to its parent.
    if (!segments.empty() && (segments[0] == "." || segments[0] == "..")) {
        current = owner;
    } else if (current == nullptr) {
        // A scene-level path: the first segment names (or indexes) a root object of the scene.
        if (segments.empty()) {
            return nullptr;
        }
        if (auto index = ParseChildIndex(segments[0])) {
            current = *index < static_cast<int>(sceneRoots.size()) ? sceneRoots[*index] : nullptr;
        } else {
            for (GameObject* root : sceneRoots) {
                if (root != nullptr && root->Name() == segments[0]) {
                    current = root;
                    break;
                }
            }
        }
        // The first segment has been used up by choosing the root, so the walk goes on with the
        // second.
        i = 1;
    }
    for (; current != nullptr && i < segments.size(); ++i) {
        std::string_view segment = segments[i];
        if (segment.empty() || segment == ".") {
            continue;
        }
        if (segment == "..") {
            Transform* parent = current->transform().Parent();
            // Going above an object without a parent gives nullptr, which ends the loop and makes
            // the whole path fail.
            current = parent != nullptr ? &parent->gameObject() : nullptr;
        } else {
            current = ChildBySegment(*current, segment);
        }
    }
    return current;
}

// Call it after all trees are built and before their creation hooks run, so that the hooks find
// their references set.
void TreeBuilder::ResolveReferences(const std::vector<GameObject*>& sceneRoots) {
    for (Pending& pending : m_pending) {
        Object* target = nullptr;
        if (auto ref = pending.value.find("ref"); ref != pending.value.end() && ref->is_string()) {
            target = ResolvePath(ref->get<std::string>(), pending.base, pending.owner, sceneRoots);
            if (target == nullptr) {
                m_problems.push_back(pending.where + ": reference \"" + ref->get<std::string>() +
                                     "\" leads to no object");
            }
        } else if (auto id = pending.value.find("id"); id != pending.value.end() && id->is_number_integer()) {
            // References by id occur in copies of live objects and point outside the copied tree.
            // An id that the map does not hold leaves the target null.
            if (m_external != nullptr) {
                auto it = m_external->find(id->get<int64_t>());
                if (it != m_external->end()) {
                    target = it->second.Get();
                }
            }
        } else {
            m_problems.push_back(pending.where + ": a reference must be {\"ref\": \"path\"}");
        }
        // Runs for failed references too, passing null.
        pending.assign(target);
    }
    // A later call then handles only the references queued since this one.
    m_pending.clear();
}

void TreeBuilder::ReportProblems() const {
    for (const std::string& type : m_unknownTypes) {
        Log::Warning(m_source + ": unknown component type " + type + " skipped");
    }
    for (const std::string& problem : m_problems) {
        Log::Warning(problem);
    }
}

// ---- writing live trees ----

Json WriteTree(const GameObject& root, WriteContext& context) {
    const Transform& t = root.transform();
    Json node = Json::object();
    node["name"] = root.Name();
    // Active state and layer are written only when they differ from the defaults, since a missing
    // key leaves a new object's value alone.
    if (!root.ActiveSelf()) {
        node["active"] = false;
    }
    if (root.Layer() != 0) {
        node["layer"] = root.Layer();
    }
    const Vector3& p = t.LocalPosition();
    const Quaternion& q = t.LocalRotation();
    const Vector3& s = t.LocalScale();
    node["position"] = Json::array({p.x, p.y, p.z});
    // Four numbers store the quaternion itself, so the copy needs no conversion through Euler
    // angles.
    node["rotation"] = Json::array({q.x, q.y, q.z, q.w});
    node["scale"] = Json::array({s.x, s.y, s.z});
    Json components = Json::array();
    for (const auto& c : root.Components()) {
        if (c == nullptr || !c->IsAlive()) {
            continue;
        }
        const ComponentTypeInfo* info = ComponentRegistry::FindFor(*c);
        if (info == nullptr) {
            Log::Warning("copy of " + root.Name() + ": component " + c->TypeName() +
                             " is not registered and is left out of the copy",
                         &root);
            continue;
        }
        Json entry = Json::object();
        // The registry's name is written because AddComponents looks the type up by it when the
        // node is built again.
        entry["type"] = info->name;
        if (!c->Enabled()) {
            entry["enabled"] = false;
        }
        for (const FieldInfo& field : info->fields) {
            entry[field.name] = field.write(*c, context);
        }
        components.push_back(std::move(entry));
    }
    if (!components.empty()) {
        node["components"] = std::move(components);
    }
    Json children = Json::array();
    for (const Transform* child : t.Children()) {
        // A child already marked for destruction is left out, or the copy would bring back an
        // object that is about to go.
        if (child->gameObject().IsAlive() && !child->gameObject().IsDestroyRequested()) {
            children.push_back(WriteTree(child->gameObject(), context));
        }
    }
    if (!children.empty()) {
        node["children"] = std::move(children);
    }
    return node;
}

// ---- copies ----

namespace {
// The dormant tree of a copy of `original`; its problems are reported on the first copy only.
GameObject* BuildCopy(const Template& original) {
    TreeBuilder builder(original.Path());
    GameObject* copy = builder.Build(original.Root(), original.RootName());
    // Resolving comes before the report so that references leading nowhere are included in it.
    builder.ResolveReferences();
    // TakeFirstReport flips its flag as it is read, so call it once per copy. On later copies the
    // problems vanish with the builder.
    if (original.TakeFirstReport()) {
        builder.ReportProblems();
    }
    return copy;
}

struct Pose {
    Vector3 position;
    Quaternion rotation;
};

// Names the copy, places it (under `parent`, then at the world pose when one is given) and runs
// its creation hooks.
GameObject* Finish(GameObject* copy, Transform* parent, const std::optional<Pose>& worldPose = std::nullopt) {
    if (copy == nullptr) {
        return nullptr;
    }
    // The suffix adds up: copying a live "Button(Clone)" gives "Button(Clone)(Clone)".
    copy->SetName(copy->Name() + "(Clone)");
    if (parent != nullptr) {
        copy->transform().SetParent(parent, false);
    }
    // The world pose must come after the parent. Under an unrotated, unscaled parent at x = 10,
    // world x = 12 becomes local 2; in the reverse order the local 12 would be kept and the copy
    // would end up at 22.
    if (worldPose) {
        copy->transform().SetPositionAndRotation(worldPose->position, worldPose->rotation);
    }
    // Comes last, so the creation hooks see the final name, parent and pose.
    copy->Awaken();
    return copy;
}
} // namespace

// No pose is passed, so the root keeps the one from the template's data. Without a parent, that
// local pose is also its world pose.
GameObject* Instantiate(const Template& original, Transform* parent) {
    return Finish(BuildCopy(original), parent);
}

// Position and rotation are in world space, even when a parent is given.
GameObject* Instantiate(const Template& original, const Vector3& position, const Quaternion& rotation,
                        Transform* parent) {
    return Finish(BuildCopy(original), parent, Pose{position, rotation});
}

GameObject* Instantiate(const GameObject& original, Transform* parent) {
    if (!original.IsAlive()) {
        return nullptr;
    }
    // The context must outlive ResolveReferences, as the builder keeps only a pointer to its map
    // of external objects. Only registered components and their registered fields pass through the
    // JSON into the copy.
    WriteContext context(original);
    Json node = WriteTree(original, context);
    TreeBuilder builder("copy of " + original.Name());
    builder.SetExternal(&context.External());
    GameObject* copy = builder.Build(node, original.Name());
    builder.ResolveReferences();
    builder.ReportProblems();
    if (parent != nullptr) {
        return Finish(copy, parent);
    }
    // A live object's copy starts where the original stands in the world.
    return Finish(copy, nullptr, Pose{original.transform().Position(), original.transform().Rotation()});
}

GameObject* Instantiate(const Resource& original, Transform* parent) {
    // The kind decides, not just the class: a Template object carrying another kind is refused as
    // well.
    if (original.Kind() != ResourceKind::Template) {
        return nullptr;
    }
    const auto* tpl = dynamic_cast<const Template*>(&original);
    return tpl != nullptr ? Instantiate(*tpl, parent) : nullptr;
}

} // namespace dv
