// Calls into the device's Java side (Android), kept to what the game's plugins need: read a
// static object field, find a class, call a static void method.
//
// On Android the implementation is JNI (android/JniJavaBridge.cpp, compiled there only, installed
// by the Android launcher with PlatformServices::UseJava). Elsewhere none is installed; tests
// install a recorder so the code that drives a plugin runs for real.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace dv {

// A Java object or class held by the bridge (a global reference on Android); 0 is null.
using JavaRef = uint64_t;

// An object argument: the reference and its JNI type ("Landroid/app/Activity;").
struct JavaObject {
    JavaRef ref = 0;
    std::string signature;
    explicit operator bool() const { return ref != 0; }
};

// One argument of a call: a Java int, a Java string, or an object.
using JavaArg = std::variant<int32_t, std::string, JavaObject>;

class JavaBridge {
public:
    virtual ~JavaBridge() = default;
    // The value of a static object field (`signature` is its JNI type); null when the class or
    // the field is missing.
    virtual JavaObject GetStaticObjectField(std::string_view className, std::string_view field,
                                            std::string_view signature) = 0;
    // A class by its name ("org/duskvale/notify/NotifyPlugin"); 0 when it is missing.
    virtual JavaRef FindClass(std::string_view className) = 0;
    // Calls `method` of class `cls`, returning void, with `args`; its signature is made from the
    // argument kinds. False (logged) when the method is missing or threw.
    virtual bool CallStaticVoid(JavaRef cls, std::string_view method, const std::vector<JavaArg>& args) = 0;
};

} // namespace dv
