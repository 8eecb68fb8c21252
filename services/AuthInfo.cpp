/*
 * Turns the index text into package lists for android and ios. FromJson parses the text, then the
 * readers descend from package list to package to path, each passing down a `where` text that
 * names its place in the document. A value of the wrong type throws ShapeError from any depth, and
 * FromJson turns it into an empty result with a message. Keys that are not read here are ignored.
 */
#include "services/AuthInfo.h"

#include "platform/assets/Json.h"

namespace {

// Thrown inside FromJson only, caught at its end.
struct ShapeError {
    std::string what;
};

// A missing key and an explicit null both come back as nullptr. The pointer refers into `object`,
// so it is good only as long as that JSON value lives.
const dv::Json* Member(const dv::Json& object, const char* name) {
    auto it = object.find(name);
    if (it == object.end() || it->is_null()) {
        return nullptr;
    }
    return &*it;
}

std::optional<std::string> ReadString(const dv::Json& object, const char* name, const std::string& where) {
    const dv::Json* value = Member(object, name);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (!value->is_string()) {
        // The message spells out the whole way down, for example "android[0].list[2].tex_path is
        // not a string".
        throw ShapeError{where + "." + name + " is not a string"};
    }
    return value->get<std::string>();
}

const dv::Json* ReadArray(const dv::Json& object, const char* name, const std::string& where) {
    const dv::Json* value = Member(object, name);
    if (value != nullptr && !value->is_array()) {
        throw ShapeError{where + "." + name + " is not a list"};
    }
    return value;
}

void RequireObject(const dv::Json& value, const std::string& where) {
    if (!value.is_object()) {
        throw ShapeError{where + " is not an object"};
    }
}

AuthPathInfo ReadPath(const dv::Json& value, const std::string& where) {
    RequireObject(value, where);
    AuthPathInfo info;
    // Absent path fields become empty strings, unlike `package`, which stays unset.
    info.tex_path = ReadString(value, "tex_path", where).value_or("");
    info.store_path = ReadString(value, "store_path", where).value_or("");
    info.tex_name = ReadString(value, "tex_name", where).value_or("");
    return info;
}

AuthPackageInfo ReadPackage(const dv::Json& value, const std::string& where) {
    RequireObject(value, where);
    AuthPackageInfo info;
    info.package = ReadString(value, "package", where);
    if (const dv::Json* list = ReadArray(value, "list", where)) {
        // Made before the loop so that an empty list in the JSON gives an empty vector, while an
        // absent one leaves `list` unset.
        info.list.emplace();
        for (size_t i = 0; i < list->size(); ++i) {
            info.list->push_back(ReadPath((*list)[i], where + ".list[" + std::to_string(i) + "]"));
        }
    }
    return info;
}

std::optional<std::vector<AuthPackageInfo>> ReadPackages(const dv::Json& root, const char* name) {
    const dv::Json* list = ReadArray(root, name, "index");
    if (list == nullptr) {
        return std::nullopt;
    }
    std::vector<AuthPackageInfo> out;
    for (size_t i = 0; i < list->size(); ++i) {
        out.push_back(ReadPackage((*list)[i], std::string(name) + "[" + std::to_string(i) + "]"));
    }
    return out;
}

} // namespace

std::string AuthPathInfo::CacheName() const {
    // "a/b/c.png" gives "c.png"; a path without a slash is returned whole, and one ending in a
    // slash gives an empty name.
    const size_t slash = tex_path.rfind('/');
    return slash == std::string::npos ? tex_path : tex_path.substr(slash + 1);
}

std::optional<AuthInfo> AuthInfo::FromJson(std::string_view text, std::string* error) {
    // `error` may be null and is written only on failure, so a success leaves the caller's old
    // text in it.
    auto fail = [error](std::string why) -> std::optional<AuthInfo> {
        if (error != nullptr) {
            *error = std::move(why);
        }
        return std::nullopt;
    };
    std::string parseError;
    const std::optional<dv::Json> parsed = dv::TryParseJson(text, &parseError);
    if (!parsed) {
        return fail("the text is not JSON: " + parseError);
    }
    const dv::Json& root = *parsed;
    if (!root.is_object()) {
        return fail("the index is not a JSON object");
    }
    try {
        // All or nothing: one misshapen entry in either list discards the whole index, including
        // what was already read.
        AuthInfo info;
        info.android = ReadPackages(root, "android");
        info.ios = ReadPackages(root, "ios");
        return info;
    } catch (const ShapeError& shape) {
        return fail(shape.what);
    }
}
