// The JNI side of JavaBridge, Android only. The Android launcher makes one from the VM it was
// started in (SDL_AndroidGetJNIEnv()->GetJavaVM) and installs it:
//     dv::PlatformServices::UseJava(std::make_unique<dv::JniJavaBridge>(vm, activity));
// `activity` is the running activity, whose class loader finds the app's own classes (a thread
// started by native code only sees the system's classes through FindClass).
#pragma once

#include "platform/services/JavaBridge.h"

#include <jni.h>

#include <vector>

namespace dv {

class JniJavaBridge final : public JavaBridge {
public:
    JniJavaBridge(JavaVM* vm, jobject activity);
    ~JniJavaBridge() override;

    JavaObject GetStaticObjectField(std::string_view className, std::string_view field,
                                    std::string_view signature) override;
    JavaRef FindClass(std::string_view className) override;
    bool CallStaticVoid(JavaRef cls, std::string_view method, const std::vector<JavaArg>& args) override;

private:
    JNIEnv* Env();
    jclass LoadClass(JNIEnv* env, std::string_view className);
    JavaRef Keep(JNIEnv* env, jobject local);
    bool ClearException(JNIEnv* env, std::string_view what);

    JavaVM* m_vm = nullptr;
    jobject m_classLoader = nullptr;
    std::vector<jobject> m_kept; // global references handed out, index + 1 is the JavaRef
};

} // namespace dv
