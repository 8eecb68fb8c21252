/*
 * Reaches Java through JNI by looking up classes, fields and methods by name at run time. Objects
 * given to callers are held as global references in m_kept and named by their position there,
 * until the destructor releases them. Each public call gets its JNIEnv from Env() first, and
 * lookups and calls are followed by ClearException, because most JNI functions must not be used
 * while an exception is pending.
 */
#include "platform/services/android/JniJavaBridge.h"

#include "platform/core/Log.h"

#include <string>

namespace dv {

JniJavaBridge::JniJavaBridge(JavaVM* vm, jobject activity) : m_vm(vm) {
    JNIEnv* env = Env();
    if (env == nullptr || activity == nullptr) {
        return;
    }
    jclass activityClass = env->GetObjectClass(activity);
    jmethodID getLoader = env->GetMethodID(activityClass, "getClassLoader", "()Ljava/lang/ClassLoader;");
    jobject loader = getLoader != nullptr ? env->CallObjectMethod(activity, getLoader) : nullptr;
    if (!ClearException(env, "getClassLoader") && loader != nullptr) {
        // A local reference ends with the native call or the thread's attachment; the global one
        // lets later calls use the loader.
        m_classLoader = env->NewGlobalRef(loader);
    }
    env->DeleteLocalRef(loader);
    env->DeleteLocalRef(activityClass);
}

JniJavaBridge::~JniJavaBridge() {
    JNIEnv* env = Env();
    if (env == nullptr) {
        return;
    }
    for (jobject kept : m_kept) {
        env->DeleteGlobalRef(kept);
    }
    if (m_classLoader != nullptr) {
        env->DeleteGlobalRef(m_classLoader);
    }
}

// A JNIEnv belongs to one thread, so it is asked for on each call rather than stored. Returns null
// without a VM or when attaching fails.
JNIEnv* JniJavaBridge::Env() {
    JNIEnv* env = nullptr;
    if (m_vm == nullptr) {
        return nullptr;
    }
    if (m_vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) == JNI_EDETACHED) {
        // The NDK's jni.h takes JNIEnv**, the desktop JDK's void**.
#if defined(__ANDROID__)
        const jint attached = m_vm->AttachCurrentThread(&env, nullptr);
#else
        const jint attached = m_vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr);
#endif
        if (attached != JNI_OK) {
            return nullptr;
        }
    }
    return env;
}

// True when an exception was pending. Describing comes first, since it prints the pending
// exception.
bool JniJavaBridge::ClearException(JNIEnv* env, std::string_view what) {
    if (!env->ExceptionCheck()) {
        return false;
    }
    env->ExceptionDescribe();
    env->ExceptionClear();
    Log::Warning("java: " + std::string(what) + " threw");
    return true;
}

jclass JniJavaBridge::LoadClass(JNIEnv* env, std::string_view className) {
    // On a thread attached from native code FindClass sees only the system's classes, so the
    // activity's loader is preferred and this is the fallback.
    if (m_classLoader == nullptr) {
        jclass found = env->FindClass(std::string(className).c_str());
        ClearException(env, className);
        return found;
    }
    // ClassLoader.loadClass takes the dotted name.
    std::string dotted(className);
    for (char& c : dotted) {
        if (c == '/') {
            c = '.';
        }
    }
    jclass loaderClass = env->GetObjectClass(m_classLoader);
    jmethodID loadClass = env->GetMethodID(loaderClass, "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;");
    jstring name = env->NewStringUTF(dotted.c_str());
    auto found = static_cast<jclass>(env->CallObjectMethod(m_classLoader, loadClass, name));
    // The result of a call that threw must not be used.
    if (ClearException(env, "loadClass " + dotted)) {
        found = nullptr;
    }
    env->DeleteLocalRef(name);
    env->DeleteLocalRef(loaderClass);
    return found;
}

// Turns a local reference into a handle and deletes it, so the caller must not use `local`
// afterwards. Handles are index + 1, which leaves 0 for null: the first object kept gets 1. Asking
// twice for the same class keeps two references.
JavaRef JniJavaBridge::Keep(JNIEnv* env, jobject local) {
    if (local == nullptr) {
        return 0;
    }
    m_kept.push_back(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
    return static_cast<JavaRef>(m_kept.size());
}

JavaObject JniJavaBridge::GetStaticObjectField(std::string_view className, std::string_view field,
                                               std::string_view signature) {
    JNIEnv* env = Env();
    if (env == nullptr) {
        return {};
    }
    jclass cls = LoadClass(env, className);
    if (cls == nullptr) {
        return {};
    }
    jfieldID id = env->GetStaticFieldID(cls, std::string(field).c_str(), std::string(signature).c_str());
    jobject value = nullptr;
    // ClearException stands first so that it runs even when the id is null; a missing field leaves
    // an exception pending.
    if (!ClearException(env, field) && id != nullptr) {
        value = env->GetStaticObjectField(cls, id);
    }
    env->DeleteLocalRef(cls);
    // The signature is filled in even for a null value, so the object can still be passed as a
    // typed null argument.
    return JavaObject{Keep(env, value), std::string(signature)};
}

JavaRef JniJavaBridge::FindClass(std::string_view className) {
    JNIEnv* env = Env();
    return env != nullptr ? Keep(env, LoadClass(env, className)) : 0;
}

bool JniJavaBridge::CallStaticVoid(JavaRef cls, std::string_view method, const std::vector<JavaArg>& args) {
    JNIEnv* env = Env();
    // With two objects kept, only 1 and 2 are valid.
    if (env == nullptr || cls == 0 || cls > m_kept.size()) {
        return false;
    }
    auto javaClass = static_cast<jclass>(m_kept[cls - 1]);
    std::string signature = "(";
    std::vector<jvalue> values(args.size());
    // Strings made for the call, deleted after it so that local references don't pile up on a
    // thread that stays attached.
    std::vector<jobject> locals;
    for (size_t i = 0; i < args.size(); ++i) {
        // The signature grows in argument order: a number, a string and an activity give
        // "(ILjava/lang/String;Landroid/app/Activity;)V". JNI matches it exactly, so an object's
        // signature must be the declared parameter type, not a subclass.
        if (const auto* number = std::get_if<int32_t>(&args[i])) {
            signature += "I";
            values[i].i = *number;
        } else if (const auto* text = std::get_if<std::string>(&args[i])) {
            signature += "Ljava/lang/String;";
            jstring string = env->NewStringUTF(text->c_str());
            locals.push_back(string);
            values[i].l = string;
        } else {
            const auto& object = std::get<JavaObject>(args[i]);
            signature += object.signature;
            // An unknown handle is passed as null instead of indexing past m_kept.
            values[i].l = object.ref != 0 && object.ref <= m_kept.size() ? m_kept[object.ref - 1] : nullptr;
        }
    }
    signature += ")V";
    const std::string name(method);
    jmethodID id = env->GetStaticMethodID(javaClass, name.c_str(), signature.c_str());
    bool ok = !ClearException(env, name + signature) && id != nullptr;
    if (ok) {
        // The A form takes its arguments as an array, which suits a count known only at run time.
        env->CallStaticVoidMethodA(javaClass, id, values.data());
        ok = !ClearException(env, name);
    } else {
        Log::Warning("java: no static method " + name + signature);
    }
    for (jobject local : locals) {
        env->DeleteLocalRef(local);
    }
    return ok;
}

} // namespace dv
