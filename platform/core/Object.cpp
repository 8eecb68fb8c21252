#include "platform/core/Object.h"

#include <cxxabi.h>

#include <cctype>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace dv {

namespace {

int g_nextInstanceId = 1;

// "dv::Immortal<dv::UIMgr>" -> "Immortal<UIMgr>": drop every namespace qualifier, also inside
// template arguments, so names read as they are written in the game code.
std::string StripNamespaces(std::string full) {
    static const std::string kAnonymous = "(anonymous namespace)::";
    for (size_t at = full.find(kAnonymous); at != std::string::npos; at = full.find(kAnonymous)) {
        full.erase(at, kAnonymous.size());
    }
    std::string out;
    out.reserve(full.size());
    size_t tokenStart = 0;
    for (size_t i = 0; i < full.size(); ++i) {
        char c = full[i];
        if (c == ':' && i + 1 < full.size() && full[i + 1] == ':') {
            out.resize(tokenStart);
            ++i;
            continue;
        }
        if (c == ' ' && i + 1 < full.size() && full[i + 1] == '>') {
            continue; // the demangler writes "A<B<C> >" in places; keep the compact form
        }
        out.push_back(c);
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) {
            tokenStart = out.size();
        }
    }
    return out;
}

} // namespace

Object::Object() : m_instanceId(g_nextInstanceId++), m_life(new LifeBlock{this, 1}) {}

Object::~Object() {
    MarkDead();
    if (--m_life->refs == 0) {
        delete m_life;
    }
}

std::string Object::TypeNameOf(const std::type_info& type) {
    // Never destroyed: objects torn down by another static's destructor at exit still log
    // with their type names, after a destroyed cache would have been gone.
    static std::mutex& mutex = *new std::mutex;
    static auto& cache = *new std::unordered_map<std::type_index, std::string>;
    std::lock_guard lock(mutex);
    auto it = cache.find(type);
    if (it != cache.end()) {
        return it->second;
    }
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    std::string name = (status == 0 && demangled) ? StripNamespaces(demangled.get()) : type.name();
    cache.emplace(type, name);
    return name;
}

std::string Object::TypeName() const {
    return TypeNameOf(typeid(*this));
}

const std::string& Object::Name() const {
    static const std::string kEmpty;
    return kEmpty;
}

std::string Object::ToString() const {
    return TypeName();
}

} // namespace dv
