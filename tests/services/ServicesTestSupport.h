// Shared pieces of the services tests: waiting for a download without a frame loop, and a Java
// bridge that records the calls the notification plugin would get.
#pragma once

#include "platform/io/WebRequest.h"
#include "platform/services/JavaBridge.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace servicestest {

// Polls until the request is done; false when it took longer than `limit`.
inline bool WaitDone(const std::shared_ptr<dv::WebRequest>& request,
                     std::chrono::milliseconds limit = std::chrono::seconds(15)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!request->IsDone()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Every call as one line: "ScheduleNotification(activity, 0, 86400, ONLY NOW, ...)".
class RecordingJavaBridge final : public dv::JavaBridge {
public:
    static constexpr dv::JavaRef kActivity = 7;
    static constexpr dv::JavaRef kPlugin = 9;

    std::vector<std::string> calls;
    std::vector<std::string> lookups;

    dv::JavaObject GetStaticObjectField(std::string_view className, std::string_view field,
                                        std::string_view signature) override {
        lookups.push_back(std::string(className) + "." + std::string(field));
        return dv::JavaObject{kActivity, std::string(signature)};
    }
    dv::JavaRef FindClass(std::string_view className) override {
        lookups.push_back(std::string(className));
        return kPlugin;
    }
    bool CallStaticVoid(dv::JavaRef cls, std::string_view method,
                        const std::vector<dv::JavaArg>& args) override {
        std::string line = std::string(cls == kPlugin ? "" : "<wrong class>") + std::string(method) + "(";
        for (size_t i = 0; i < args.size(); ++i) {
            if (i > 0) {
                line += ", ";
            }
            if (const auto* number = std::get_if<int32_t>(&args[i])) {
                line += std::to_string(*number);
            } else if (const auto* text = std::get_if<std::string>(&args[i])) {
                line += *text;
            } else {
                const auto& object = std::get<dv::JavaObject>(args[i]);
                line += object.ref == kActivity ? "activity" : "<object " + std::to_string(object.ref) + ">";
            }
        }
        calls.push_back(line + ")");
        return true;
    }

    // The calls of one method.
    std::vector<std::string> CallsOf(std::string_view method) const {
        std::vector<std::string> out;
        for (const std::string& call : calls) {
            if (call.compare(0, method.size(), method) == 0 && call.size() > method.size() &&
                call[method.size()] == '(') {
                out.push_back(call);
            }
        }
        return out;
    }
};

} // namespace servicestest
