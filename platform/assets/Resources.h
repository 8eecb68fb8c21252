// Resources by path.
//
// Everything the game loads lives under resources/, addressed by its path without the file
// extension ("UI/TitlePanel", "LowData/DuskvaleTable_Exp", "Sound/getitem"). The extension gives
// the kind; two files never share a path (the index reports a clash and keeps the first). Loaded
// resources are cached for the rest of the run. A missing path, or a resource of another kind
// than asked for, gives nullptr and never a crash.
#pragma once

#include "platform/core/Object.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace dv {

enum class ResourceKind : uint8_t { Template, Text, Scene, AudioClip, Texture, Model, Font, Binary };

const char* ResourceKindName(ResourceKind kind);

class Resource : public Object {
public:
    Resource(std::string path, ResourceKind kind);
    ResourceKind Kind() const { return m_kind; }
    // The resource path ("UI/TitlePanel").
    const std::string& Path() const { return m_path; }
    // The last segment of the path ("TitlePanel").
    const std::string& Name() const override { return m_name; }
    std::string ToString() const override { return m_path + " (" + TypeName() + ")"; }

private:
    std::string m_path;
    std::string m_name;
    ResourceKind m_kind;
};

// A text resource (a JSON table, a settings file). The bytes are kept as they are in the file.
class TextAsset final : public Resource {
public:
    TextAsset(std::string path, std::string text) : Resource(std::move(path), ResourceKind::Text), m_text(std::move(text)) {}
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
};

// The raw bytes of a resource whose kind has no loader of its own here (the renderer and the
// audio backend register loaders for their kinds).
class BinaryAsset final : public Resource {
public:
    BinaryAsset(std::string path, ResourceKind kind, std::string bytes)
        : Resource(std::move(path), kind), m_bytes(std::move(bytes)) {}
    const std::string& Bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

namespace Resources {

// Makes a resource from a file. Returns nullptr (after logging why) when the file is unusable.
using Loader = std::function<std::unique_ptr<Resource>(const std::filesystem::path& file, const std::string& path)>;

// The folder the paths are relative to. Defaults to the source tree's resources/ folder, or the
// one named by the DUSKVALE_RESOURCES environment variable.
const std::filesystem::path& Root();
void SetRoot(std::filesystem::path root);

Resource* Load(std::string_view path);
template <class T> T* Load(std::string_view path) { return dynamic_cast<T*>(Load(path)); }
// Load<T> for a facility's own loading function, saying why when it gives nothing: the path is
// not in the resources, or it holds another kind (a file that does not decode has had its
// loader say why). `what` names the kind in the log line ("font", "audio clip").
void ReportNotLoaded(std::string_view path, std::string_view what, const Resource* found);
template <class T> T* LoadAs(std::string_view path, std::string_view what) {
    Resource* resource = Load(path);
    if (auto* typed = dynamic_cast<T*>(resource)) {
        return typed;
    }
    ReportNotLoaded(path, what, resource);
    return nullptr;
}
// The file behind a path, if there is one.
std::optional<std::filesystem::path> FileFor(std::string_view path);
bool Exists(std::string_view path);

// Registers the loader for files ending in `extension` (with the dot: ".ogg"). A later
// registration for the same extension replaces the earlier one, and resources of that
// extension loaded before are loaded again through it on their next Load (the old objects
// stay valid for whoever holds them).
void RegisterLoader(std::string extension, ResourceKind kind, Loader loader);
// Forgets every loaded resource and rescans the folder (tests that write resources use this).
void Reset();

// Reads a whole file; nullopt if it cannot be read.
std::optional<std::string> ReadFile(const std::filesystem::path& file);

} // namespace Resources

} // namespace dv
