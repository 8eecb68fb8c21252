/*
 * Keeps file access within one folder by checking names before any path is built from them. The
 * constructor fixes the folder and records whether it is usable. PathOf combines that flag with
 * the name check, and Exists, Read and Remove go through it, while Write makes the same two checks
 * itself so that it can report which one failed. IsInsideDataFolder works the other way round,
 * from a finished path back to the folder.
 */
#include "platform/io/DataFolder.h"

#include "platform/core/Application.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace dv {

bool IsPlainFileName(std::string_view name, std::string* why) {
    auto refuse = [why](const char* reason) {
        if (why != nullptr) {
            *why = reason;
        }
        return false;
    };
    if (name.empty()) {
        return refuse("it is empty");
    }
    if (name == "." || name == "..") {
        return refuse("it names a folder");
    }
    if (name.size() > kMaxFileNameBytes) {
        return refuse("it is longer than 255 bytes");
    }
    for (const char c : name) {
        // Where char is signed, bytes of 0x80 and up are negative and would pass the "< 0x20" test
        // below, so UTF-8 names would be refused without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/') {
            return refuse("it contains a path separator");
        }
        if (c == '\\') {
            return refuse("it contains a backslash");
        }
        if (byte == 0) {
            return refuse("it contains a NUL");
        }
        if (byte < 0x20 || byte == 0x7f) {
            return refuse("it contains a control character");
        }
    }
    return true;
}

// Bytes from 0x80 up pass through unchanged, so UTF-8 text stays readable. Other control bytes
// become two hex digits: 0x1b gives 1 from the high half and b from the low half, written \x1b.
std::string QuoteForLog(std::string_view text) {
    static const char* kHex = "0123456789abcdef";
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (byte < 0x20 || byte == 0x7f) {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xf];
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

DataFolder::DataFolder(std::string_view subfolder) : m_path(Application::DataPath()) {
    if (!subfolder.empty()) {
        // On a refused name m_path stays the data folder itself, so m_valid must be tested before
        // m_path is used.
        m_valid = IsPlainFileName(subfolder);
        if (m_valid) {
            m_path /= std::string(subfolder);
        }
    }
}

std::optional<std::filesystem::path> DataFolder::PathOf(std::string_view name) const {
    if (!m_valid || !IsPlainFileName(name)) {
        return std::nullopt;
    }
    return m_path / std::string(name);
}

bool DataFolder::Exists(std::string_view name) const {
    auto file = PathOf(name);
    std::error_code ec;
    // The error_code overload reports a failed lookup as false instead of throwing.
    return file && std::filesystem::is_regular_file(*file, ec);
}

std::optional<std::string> DataFolder::Read(std::string_view name, std::size_t maxBytes) const {
    auto file = PathOf(name);
    if (!file) {
        return std::nullopt;
    }
    std::ifstream in(*file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string bytes;
    char chunk[64 * 1024];
    // The last, short read sets the stream's fail state and ends the loop, but gcount still tells
    // how many bytes it delivered, so they are appended first.
    while (in) {
        in.read(chunk, sizeof chunk);
        bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
        // Checked after each chunk, so an oversized file costs at most one chunk beyond the limit.
        // With maxBytes 65536, a 70000-byte file passes after the first chunk and is refused after
        // the second.
        if (bytes.size() > maxBytes) {
            return std::nullopt;
        }
    }
    if (in.bad()) {
        return std::nullopt;
    }
    return bytes;
}

namespace {
// write may take only part of the bytes, so the rest is offered again: if 4 of 10 are taken, the
// next call gets 6. A call interrupted by a signal is simply repeated.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}
} // namespace

bool DataFolder::Write(std::string_view name, std::string_view bytes, std::string* error) const {
    auto fail = [error](std::string reason) {
        if (error != nullptr) {
            *error = std::move(reason);
        }
        return false;
    };
    std::string why;
    if (!m_valid) {
        return fail("the folder's name is not a plain file name");
    }
    if (!IsPlainFileName(name, &why)) {
        return fail("the name is not a plain file name: " + why);
    }
    std::error_code ec;
    std::filesystem::create_directories(m_path, ec);
    if (ec) {
        return fail("cannot make " + m_path.string() + ": " + ec.message());
    }
    // The temporary file is in the same folder, so the rename below never crosses file systems.
    std::string temp = (m_path / ".dl-XXXXXX").string();
    // mkstemp replaces the X's in place and needs a writable, NUL-terminated buffer. The name it
    // chose is copied back into temp for the rename and the unlink.
    std::vector<char> pattern(temp.begin(), temp.end());
    pattern.push_back('\0');
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        return fail("cannot make a temporary file in " + m_path.string() + ": " + std::strerror(errno));
    }
    temp.assign(pattern.data());
    const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    // Saved at once because close may change errno before the message is built.
    const int writeErrno = errno;
    ::close(fd);
    const std::filesystem::path target = m_path / std::string(name);
    // A failed write skips the rename, so the target is not replaced by incomplete bytes. Either
    // failure removes the temporary file.
    if (!written || std::rename(temp.c_str(), target.c_str()) != 0) {
        const int cause = written ? errno : writeErrno;
        ::unlink(temp.c_str());
        return fail("cannot write " + target.string() + ": " + std::strerror(cause));
    }
    // The rename itself reaches storage with the folder's entry.
    const int dirFd = ::open(m_path.c_str(), O_RDONLY | O_DIRECTORY);
    // The new file is already in place here, so failing to open the folder does not change the
    // result.
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

bool DataFolder::Remove(std::string_view name) const {
    auto file = PathOf(name);
    std::error_code ec;
    return file && std::filesystem::remove(*file, ec);
}

bool IsInsideDataFolder(const std::filesystem::path& file) {
    if (!file.is_absolute()) {
        return false;
    }
    std::error_code ec;
    const std::filesystem::path folder =
        std::filesystem::absolute(Application::DataPath(), ec).lexically_normal();
    // Both paths are normalized so that they compare part by part: with the folder /d/app,
    // /d/app/x/../a.png becomes /d/app/a.png and matches, while /d/app2/a.png fails at the third
    // part, which a plain string prefix test would accept.
    const std::filesystem::path normal = file.lexically_normal();
    if (ec || !IsPlainFileName(normal.filename().string())) {
        return false;
    }
    auto n = normal.begin();
    for (const auto& part : folder) {
        if (part.empty()) {
            continue; // a trailing separator of the folder's path
        }
        if (n == normal.end() || *n != part) {
            return false;
        }
        ++n;
    }
    // Something must follow the folder itself.
    return n != normal.end();
}

} // namespace dv
