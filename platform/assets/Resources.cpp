/*
 * Finds resource files by path, builds objects from them through a loader chosen by file
 * extension, and owns the results. One lazily built Database holds the folder index, the cache and
 * the loader table behind a single mutex. The first lookup scans the folder; Load then goes from
 * cache to index to loader and stores what the loader made. SetRoot, Reset and RegisterLoader only
 * mark the index stale, and the next lookup rebuilds it.
 */
#include "platform/assets/Resources.h"

#include "platform/assets/Template.h"
#include "platform/core/Log.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <system_error>
#include <unordered_map>
#include <vector>

#ifndef DV_DEFAULT_RESOURCES_DIR
// Used when the build defines no folder and the environment variable is unset or empty.
#define DV_DEFAULT_RESOURCES_DIR "resources"
#endif

namespace dv {

const char* ResourceKindName(ResourceKind kind) {
    switch (kind) {
    case ResourceKind::Template:
        return "template";
    case ResourceKind::Text:
        return "text";
    case ResourceKind::Scene:
        return "scene";
    case ResourceKind::AudioClip:
        return "audio clip";
    case ResourceKind::Texture:
        return "texture";
    case ResourceKind::Model:
        return "model";
    case ResourceKind::Font:
        return "font";
    case ResourceKind::Binary:
        return "binary";
    }
    // Reached only by a value outside the enumerators.
    return "?";
}

Resource::Resource(std::string path, ResourceKind kind) : m_path(std::move(path)), m_kind(kind) {
    size_t slash = m_path.rfind('/');
    // Reads m_path, since the parameter has been moved from. For "UI/TitlePanel" the slash is at 2
    // and the name starts at 3; a path without a slash is its own name.
    m_name = slash == std::string::npos ? m_path : m_path.substr(slash + 1);
}

namespace Resources {

namespace {

// The bytes of a resource's file; nullopt, with the reason logged, when it cannot be read.
std::optional<std::string> ReadResourceFile(const std::filesystem::path& file, const std::string& path) {
    auto bytes = ReadFile(file);
    if (!bytes) {
        // ReadFile logs nothing itself, so the resource path is added to the report here.
        Log::Error("resource " + path + ": cannot read " + file.string());
    }
    return bytes;
}

struct LoaderEntry {
    ResourceKind kind;
    Loader loader;
};

// The state behind the functions below. The mutex is not recursive: a function holding it must not
// call Load, FileFor or Exists, which take it again. Scan takes no lock and relies on its caller
// holding it.
struct Database {
    std::mutex mutex; // the scene loader reads files from a background thread
    std::filesystem::path root;
    bool scanned = false;
    std::unordered_map<std::string, std::filesystem::path> index; // path without extension -> file
    std::unordered_map<std::string, std::unique_ptr<Resource>> cache;
    // Resources loaded by a loader that was replaced later: out of the cache, so the next Load
    // goes through the new loader, but kept alive for whoever still points at them.
    std::vector<std::unique_ptr<Resource>> retired;
    std::map<std::string, LoaderEntry> loaders; // by extension

    Database() {
        const char* env = std::getenv("DUSKVALE_RESOURCES");
        root = (env != nullptr && *env != '\0') ? std::filesystem::path(env)
                                                : std::filesystem::path(DV_DEFAULT_RESOURCES_DIR);
        auto text = [](const std::filesystem::path& file,
                       const std::string& path) -> std::unique_ptr<Resource> {
            auto bytes = ReadResourceFile(file, path);
            return bytes ? std::make_unique<TextAsset>(path, std::move(*bytes)) : nullptr;
        };
        loaders[".json"] = {ResourceKind::Text, text};
        loaders[".txt"] = {ResourceKind::Text, text};
        loaders[".prefab"] = {ResourceKind::Template,
                              [](const std::filesystem::path& file, const std::string& path) {
                                  return Template::LoadFile(file, path);
                              }};
        loaders[".scene"] = {ResourceKind::Scene,
                             [](const std::filesystem::path& file, const std::string& path) {
                                 return Template::LoadFile(file, path, ResourceKind::Scene);
                             }};
        // Makes a loader for one kind. The kind is captured by value because the returned lambda
        // outlives this call.
        auto binary = [](ResourceKind kind) {
            return [kind](const std::filesystem::path& file,
                          const std::string& path) -> std::unique_ptr<Resource> {
                auto bytes = ReadResourceFile(file, path);
                return bytes ? std::make_unique<BinaryAsset>(path, kind, std::move(*bytes)) : nullptr;
            };
        };
        for (const char* ext : {".ogg", ".wav"}) {
            loaders[ext] = {ResourceKind::AudioClip, binary(ResourceKind::AudioClip)};
        }
        for (const char* ext : {".png", ".jpg"}) {
            loaders[ext] = {ResourceKind::Texture, binary(ResourceKind::Texture)};
        }
        for (const char* ext : {".gltf", ".glb"}) {
            loaders[ext] = {ResourceKind::Model, binary(ResourceKind::Model)};
        }
        for (const char* ext : {".ttf", ".otf"}) {
            loaders[ext] = {ResourceKind::Font, binary(ResourceKind::Font)};
        }
        for (const char* ext : {".bin", ".navmesh"}) {
            loaders[ext] = {ResourceKind::Binary, binary(ResourceKind::Binary)};
        }
    }

    // Files whose extension has no loader (licence texts, READMEs) are not resources.
    void Scan() {
        // Set before the folder is checked, so a missing folder is reported once and not on every
        // lookup; SetRoot, Reset or RegisterLoader allows another try.
        scanned = true;
        index.clear();
        std::error_code ec;
        if (!std::filesystem::is_directory(root, ec)) {
            Log::Error("resource folder " + root.string() + " does not exist");
            return;
        }
        for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_regular_file()) {
                continue;
            }
            const std::filesystem::path& file = it->path();
            std::string ext = file.extension().string();
            // The match is exact, case included: "a.PNG" finds no loader under ".png" and stays
            // out of the index.
            if (loaders.find(ext) == loaders.end()) {
                continue;
            }
            std::filesystem::path relative = std::filesystem::relative(file, root, ec);
            // Only the last extension goes: "UI/TitlePanel.prefab" becomes "UI/TitlePanel", and
            // "a.b.json" becomes "a.b". generic_string then gives forward slashes on every
            // platform, as callers write them.
            relative.replace_extension();
            std::string key = relative.generic_string();
            // emplace leaves an existing entry alone, so on a clash `at` is the file already
            // indexed.
            auto [at, added] = index.emplace(key, file);
            if (!added) {
                Log::Error("resources " + at->second.string() + " and " + file.string() + " share the path " +
                           key + "; keeping the first");
            }
        }
    }
};

// Built on first use, so a call made during static initialisation elsewhere still finds the
// default loaders in place.
Database& Db() {
    static Database db;
    return db;
}

} // namespace

const std::filesystem::path& Root() {
    return Db().root;
}

void SetRoot(std::filesystem::path root) {
    std::lock_guard lock(Db().mutex);
    Db().root = std::move(root);
    Db().scanned = false;
    // Destroys the cached objects, so pointers that Load gave out for them must not be used
    // afterwards. Retired ones are left alone.
    Db().cache.clear();
}

void Reset() {
    std::lock_guard lock(Db().mutex);
    Db().scanned = false;
    Db().cache.clear();
}

// Returns a copy, which stays usable after the lock is released and the index is rebuilt.
std::optional<std::filesystem::path> FileFor(std::string_view path) {
    std::lock_guard lock(Db().mutex);
    Database& db = Db();
    if (!db.scanned) {
        db.Scan();
    }
    auto it = db.index.find(std::string(path));
    if (it == db.index.end()) {
        return std::nullopt;
    }
    return it->second;
}

void ReportNotLoaded(std::string_view path, std::string_view what, const Resource* found) {
    if (found != nullptr) {
        Log::Error(std::string(what) + " " + std::string(path) + ": the resource there is a " +
                   ResourceKindName(found->Kind()));
    } else if (!Exists(path)) {
        Log::Error(std::string(what) + " " + std::string(path) + " does not exist");
    }
}

bool Exists(std::string_view path) {
    // Takes no lock here, because FileFor does.
    return FileFor(path).has_value();
}

// The cache keeps ownership; callers get a plain pointer. The lock is dropped while the loader
// runs, so nothing found in the maps before that point may be relied on after it.
Resource* Load(std::string_view path) {
    std::unique_lock lock(Db().mutex);
    Database& db = Db();
    if (!db.scanned) {
        db.Scan();
    }
    std::string key(path);
    if (auto cached = db.cache.find(key); cached != db.cache.end()) {
        return cached->second.get();
    }
    auto file = db.index.find(key);
    if (file == db.index.end()) {
        return nullptr;
    }
    auto loader = db.loaders.find(file->second.extension().string());
    if (loader == db.loaders.end()) {
        return nullptr;
    }
    // The loader and the file path are copied because another thread may replace the loader or
    // rescan the index while the lock is released.
    Loader load = loader->second.loader;
    std::filesystem::path filePath = file->second;
    lock.unlock(); // a template's loader may load other resources
    std::unique_ptr<Resource> resource = load(filePath, key);
    lock.lock();
    if (resource == nullptr) {
        // A failure is not cached, so the next Load of this path runs the loader again.
        return nullptr;
    }
    // Another thread may have loaded the same path in the meantime. emplace then keeps the earlier
    // object and this one is destroyed, so both callers get the same pointer.
    auto [at, added] = db.cache.emplace(key, std::move(resource));
    (void)added;
    return at->second.get();
}

void RegisterLoader(std::string extension, ResourceKind kind, Loader loader) {
    std::lock_guard lock(Db().mutex);
    Database& db = Db();
    for (auto it = db.cache.begin(); it != db.cache.end();) {
        // The cache has no extensions, so the file is looked up in the index. A stale index still
        // serves, as it is cleared only by the next Scan.
        auto file = db.index.find(it->first);
        if (file != db.index.end() && file->second.extension() == extension) {
            // Moving the unique_ptr leaves the object at its address, so pointers to it still
            // hold.
            db.retired.push_back(std::move(it->second));
            it = db.cache.erase(it);
        } else {
            ++it;
        }
    }
    db.loaders[std::move(extension)] = {kind, std::move(loader)};
    // Scan passes over extensions without a loader, so files of a newly registered one enter the
    // index only through a rescan.
    db.scanned = false;
}

// An empty file gives an empty string, not nullopt.
std::optional<std::string> ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    // A plain file is read straight into a string of its size: copying through a string stream
    // holds the stream's doubled buffer and the copy at once, which for the font alone is three
    // times its 4.6 MB at the top of the resident size.
    std::error_code error;
    const bool plain = std::filesystem::is_regular_file(file, error);
    const std::uintmax_t size = plain ? std::filesystem::file_size(file, error) : 0;
    if (!plain || error) {
        // Whatever else opens (a pipe, a device): copied through a stream as it comes.
        std::ostringstream buffer;
        buffer << in.rdbuf();
        return buffer.str();
    }
    std::string bytes(static_cast<size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    // A short read sets the eof and fail bits but not bad, so it passes this test and is trimmed
    // to the bytes that arrived.
    if (in.bad()) {
        return std::nullopt;
    }
    // A file cut short while being read gives what was there.
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

} // namespace Resources

} // namespace dv
