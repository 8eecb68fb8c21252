// Files in the app's data folder (Application::DataPath()) whose names come from outside: a
// download's cache name, a file a web index asks for.
//
//     dv::DataFolder cache("CPI_Cache");          // a folder inside the data folder
//     if (!cache.Exists("a.png")) cache.Write("a.png", bytes);
//
// Nothing here ever touches a file outside its folder. A name is used only when it is a plain
// file name (IsPlainFileName): not empty, not "." or "..", no "/" or "\", no NUL or other
// control character, at most 255 bytes. Anything else is refused, and the caller logs why.
//
// Writes are atomic: the bytes go to a fresh temporary file in the same folder (".dl-XXXXXX"),
// are flushed to storage, and the file is then renamed over the real name, so a crash leaves
// either the old file or the whole new one under that name, never half of it.
//
// Any thread may use a DataFolder; it reads the data folder's path when it is made.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace dv {

// The longest name most file systems take (ext4, F2FS, APFS: 255 bytes).
constexpr std::size_t kMaxFileNameBytes = 255;

// True when `name` can only ever name a file directly inside a folder. Otherwise false, with
// the reason in `why` ("it is empty", "it contains a path separator", ...).
bool IsPlainFileName(std::string_view name, std::string* why = nullptr);

// `text` in double quotes with control characters, quotes and backslashes escaped (\n, \xNN),
// for log lines about names that came from outside: such a name can never forge a log line.
std::string QuoteForLog(std::string_view text);

class DataFolder {
public:
    // The data folder itself (empty `subfolder`), or the folder of that plain name inside it.
    explicit DataFolder(std::string_view subfolder = {});

    // False when the subfolder's name was not a plain file name: every call then fails.
    bool IsValid() const { return m_valid; }
    const std::filesystem::path& Path() const { return m_path; }

    // The file `name` in this folder; nothing when the name is not plain.
    std::optional<std::filesystem::path> PathOf(std::string_view name) const;
    // True when `name` is plain and a regular file of that name exists here.
    bool Exists(std::string_view name) const;
    // The file's bytes; nothing when the name is not plain, the file cannot be read, or it holds
    // more than `maxBytes`.
    std::optional<std::string> Read(std::string_view name, std::size_t maxBytes) const;
    // Replaces the file `name` with `bytes` atomically, making the folder when it is missing.
    // False, with the reason in `error`, when the name is not plain or the write failed; the
    // old file, if any, is then untouched.
    bool Write(std::string_view name, std::string_view bytes, std::string* error = nullptr) const;
    // Removes the file; false when the name is not plain or there was nothing to remove.
    bool Remove(std::string_view name) const;

private:
    std::filesystem::path m_path;
    bool m_valid = true;
};

// Whether `file` lies inside the data folder (after resolving "." and ".." lexically) and its
// own name is plain. The file:// loads of the download facility go through this.
bool IsInsideDataFolder(const std::filesystem::path& file);

} // namespace dv
