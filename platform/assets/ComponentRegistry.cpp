/*
 * Keeps the component types that templates can name and the read and write helpers their field
 * codecs call. Add fills one shared registry, and the two lookups read it by name or by C++ type.
 * Reading a tree queues its references for later, while writing one turns each pointer into a
 * child-index path or an instance id. A base type must be registered before the types that inherit
 * its fields, because Register copies them at that moment.
 */
#include "platform/assets/ComponentRegistry.h"

namespace dv {

namespace {
struct Registry {
    std::unordered_map<std::string, std::unique_ptr<ComponentTypeInfo>> byName;
    std::unordered_map<std::type_index, ComponentTypeInfo*> byType;
};
Registry& Reg() {
    static Registry registry;
    return registry;
}
} // namespace

// The Ref codec's assign captures its field by reference, so that field must not move or die
// before the queue is resolved.
void ReadContext::DeferReference(const Json& value, Assign assign) {
    m_pending.push_back({value, std::move(assign)});
}

Json WriteContext::Reference(const Object* target) {
    if (target == nullptr) {
        return nullptr;
    }
    const GameObject* go = dynamic_cast<const GameObject*>(target);
    if (go == nullptr) {
        if (auto* t = dynamic_cast<const Transform*>(target)) {
            go = &t->gameObject();
        } else if (auto* c = dynamic_cast<const Component*>(target)) {
            go = &c->gameObject();
        }
    }
    if (go != nullptr && go->transform().IsChildOf(m_root->transform())) {
        // A path of child indices: names need not be unique among siblings.
        std::vector<int> indices;
        // Climbs from the object to the root, so the indices come out deepest first and are
        // reversed below: child 0 of the root's child 2 gives "#2/#0".
        for (const Transform* t = &go->transform(); t != &m_root->transform(); t = t->Parent()) {
            indices.push_back(t->GetSiblingIndex());
        }
        std::string path;
        for (auto it = indices.rbegin(); it != indices.rend(); ++it) {
            if (!path.empty()) {
                path += '/';
            }
            path += '#' + std::to_string(*it);
        }
        return Json{{"ref", path}};
    }
    int64_t id = target->GetInstanceID();
    m_external[id] = Ref<Object>(const_cast<Object*>(target));
    return Json{{"id", id}};
}

bool ReadFloats(const Json& j, float* out, size_t count) {
    if (!j.is_array() || j.size() > count) {
        return false;
    }
    // Every element is checked before the first write, so a bad array leaves out untouched.
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) {
            return false;
        }
    }
    for (size_t i = 0; i < j.size(); ++i) {
        out[i] = j[i].get<float>();
    }
    return true;
}

bool FieldCodec<Quaternion>::Read(const Json& j, Quaternion& out, ReadContext&) {
    if (!j.is_array()) {
        return false;
    }
    float v[4] = {0, 0, 0, 1};
    if (j.size() == 3 && ReadFloats(j, v, 3)) {
        out = Quaternion::Euler(v[0], v[1], v[2]);
        return true;
    }
    if (j.size() == 4 && ReadFloats(j, v, 4)) {
        // Scaled to unit length: 0, 0, 0, 2 becomes 0, 0, 0, 1.
        out = Quaternion(v[0], v[1], v[2], v[3]).Normalized();
        return true;
    }
    return false;
}

const FieldInfo* ComponentTypeInfo::FindField(std::string_view fieldName) const {
    for (const FieldInfo& f : fields) {
        if (f.name == fieldName) {
            return &f;
        }
    }
    return nullptr;
}

ComponentTypeInfo& ComponentRegistry::Add(const std::string& typeName, std::type_index type) {
    Registry& reg = Reg();
    auto& slot = reg.byName[typeName];
    if (slot == nullptr) {
        slot = std::make_unique<ComponentTypeInfo>();
    } else if (slot->type != type) {
        // Without this the replaced type would still find a record that now describes another.
        reg.byType.erase(slot->type);
    }
    slot->name = typeName;
    slot->type = type;
    reg.byType[type] = slot.get();
    return *slot;
}

const ComponentTypeInfo* ComponentRegistry::Find(std::string_view typeName) {
    auto it = Reg().byName.find(std::string(typeName));
    return it != Reg().byName.end() ? it->second.get() : nullptr;
}

// Matches the exact type only; an unregistered subclass gives null even when its base is
// registered.
const ComponentTypeInfo* ComponentRegistry::FindByType(std::type_index type) {
    auto it = Reg().byType.find(type);
    return it != Reg().byType.end() ? it->second : nullptr;
}

} // namespace dv
