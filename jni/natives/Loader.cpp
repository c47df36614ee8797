#include "javax_microedition_m3g_Loader.h"

#include "JavaArray.h"
#include "NativeCall.h"
#include "Peers.h"
#include "Utf8String.h"

#include "ombrix_m3g/Loader.h"

#include <cstdint>
#include <stdexcept>
#include <unordered_set>
#include <vector>

using namespace scenebridge;
using ombrix_m3g::ObjectList;

namespace {

// Every object read, in file order, each as its peer (null for the header's empty entry).
jobjectArray peersOf(JNIEnv* env, const ObjectList& objects)
{
    std::vector<ombrix_m3g::Object3D*> roots;
    roots.reserve(objects.size());
    for (const auto& object : objects)
        roots.push_back(object.get());
    jobjectArray array = newObject3DArray(env, jsize(objects.size()));
    adoptGraph(env, roots, array);
    return array;
}

// Whatever a file's content makes the engine refuse (a value out of range, a bad index, a
// wrong reference) is invalid data: IOException with the engine's message, as a program that
// loads a user's file expects.
void loadFile(const char* name, ObjectList& objects)
{
    try {
        ombrix_m3g::Loader::load(name, objects);
    } catch (const std::logic_error& e) {
        throw std::runtime_error(e.what());
    }
}
}

JNIEXPORT jobjectArray JNICALL Java_javax_microedition_m3g_Loader_loadN__Ljava_lang_String_2(JNIEnv* env, jclass,
                                                                                            jstring name)
{
    return runNative(
        env,
        [&] {
            // The objects read, and their peers, are new and reach nothing that another
            // thread can reach until the native returns them, so other threads go on meanwhile.
            const WithoutLibraryLock loading;
            ObjectList objects;
            {
                Utf8String chars(env, name, "Loader.load: name is null");
                loadFile(chars.c_str(), objects);
            }
            return peersOf(env, objects);
        },
        as<std::runtime_error>(java_exception::IO));
}

JNIEXPORT jobjectArray JNICALL Java_javax_microedition_m3g_Loader_loadN___3BI(JNIEnv* env, jclass, jbyteArray data,
                                                                             jint offset)
{
    return runNative(
        env,
        [&]() -> jobjectArray {
            ObjectList objects;
            JavaArray<jbyteArray> bytes(env, data, ArrayRules().nonNull("Loader.load: data is null").readOnly());
            ombrix_m3g::Loader::load(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), offset, objects);
            return peersOf(env, objects);
        },
        as<std::out_of_range>(java_exception::IndexOutOfBounds), as<std::invalid_argument>(java_exception::NullPointer),
        as<std::runtime_error>(java_exception::IO));
}

JNIEXPORT void JNICALL Java_javax_microedition_m3g_Loader_markRootsN(JNIEnv* env, jclass, jlongArray handles,
                                                                    jbooleanArray isRoot)
{
    runNative(env, [&] {
        // The objects are those that loadN just made for this thread: no other thread reaches
        // them yet, so a large file does not keep the others waiting meanwhile.
        const WithoutLibraryLock finding;
        const JavaArray<jlongArray> cells(env, handles, ArrayRules().nonNull("handles is null").readOnly());
        const JavaArray<jbooleanArray> marks(
            env, isRoot, ArrayRules().nonNull("isRoot is null").atLeast(cells.size(), "isRoot is too short"));
        std::unordered_set<const ombrix_m3g::Object3D*> referenced;
        std::vector<ombrix_m3g::Object3D*> references;
        for (jsize i = 0; i < cells.size(); ++i) {
            if (cells[i] == 0)
                continue;
            references.clear();
            ombrix_m3g::Object3D::ReferenceList list(references);
            objectOf(cells[i]).listReferences(list);
            referenced.insert(references.begin(), references.end());
        }
        for (jsize i = 0; i < cells.size(); ++i)
            marks[i] = cells[i] != 0 && referenced.count(&objectOf(cells[i])) == 0 ? JNI_TRUE : JNI_FALSE;
    });
}
