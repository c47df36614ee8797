// The helpers every native is built from, run against a real Java VM: which Java exception a
// native leaves pending, what it returns then, and what happens to Java arrays and strings.
#include "EmbeddedJvm.h"

#include "JavaArray.h"
#include "NativeCall.h"
#include "Utf8String.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

using namespace scenebridge;
using scenebridge_test::jvmEnv;
using scenebridge_test::takeJavaException;

namespace {

// Each test must take every Java exception it raises, because TearDown fails on any exception
// still pending.
class NativeCall : public ::testing::Test {
protected:
    JNIEnv* env = jvmEnv();
    void TearDown() override { EXPECT_EQ("", takeJavaException(env)) << "no exception left over"; }
};

// Runs a native body that throws `e` through the clauses of the render natives.
template <class E>
std::string raisedByRender(const E& e)
{
    JNIEnv* env = jvmEnv();
    // These are the clauses the render natives use. std::underflow_error derives from
    // std::runtime_error, so it reaches Arithmetic only because its clause comes before the
    // runtime_error clause.
    runNative(
        env, [&] { throw e; }, as<std::invalid_argument>(java_exception::IllegalArgument),
        as<std::underflow_error>(java_exception::Arithmetic), as<std::runtime_error>(java_exception::IllegalState));
    return takeJavaException(env);
}

// The first clause whose type matches the thrown object wins, even when a later clause names the
// exact type.
TEST_F(NativeCall, ClausesAreTriedInTheirOrder)
{
    EXPECT_EQ("java.lang.IllegalArgumentException: bad", raisedByRender(std::invalid_argument("bad")));
    EXPECT_EQ("java.lang.ArithmeticException: singular", raisedByRender(std::underflow_error("singular")));
    EXPECT_EQ("java.lang.IllegalStateException: state", raisedByRender(std::runtime_error("state")));
    // A base clause listed first takes its derived types.
    runNative(
        env, [] { throw std::invalid_argument("derived"); }, as<std::logic_error>(java_exception::IllegalState),
        as<std::invalid_argument>(java_exception::IllegalArgument));
    EXPECT_EQ("java.lang.IllegalStateException: derived", takeJavaException(env));
}

// With no clauses given, runNative maps each exception type to a default Java class. The native's
// own return value is then replaced by zero.
TEST_F(NativeCall, SafetyNetGivesEveryOtherExceptionItsDefaultClass)
{
    struct Case {
        std::function<void()> thrower;
        std::string raised;
    };
    // std::length_error is a logic_error and std::overflow_error is a runtime_error, yet both map
    // to IllegalState. A thrown value that is not a std::exception gets fixed text rather than a
    // message.
    const Case cases[] = {
        {[] { throw std::invalid_argument("a"); }, "java.lang.IllegalArgumentException: a"},
        {[] { throw std::out_of_range("b"); }, "java.lang.IndexOutOfBoundsException: b"},
        {[] { throw std::length_error("c"); }, "java.lang.IllegalStateException: c"},
        {[] { throw std::runtime_error("d"); }, "java.lang.IllegalStateException: d"},
        {[] { throw std::underflow_error("e"); }, "java.lang.ArithmeticException: e"},
        {[] { throw std::overflow_error("f"); }, "java.lang.IllegalStateException: f"},
        {[] { throw std::bad_alloc(); }, "java.lang.OutOfMemoryError: out of native memory"},
        {[] { throw std::bad_cast(); }, "java.lang.RuntimeException: std::bad_cast"},
        {[] { throw 42; }, "java.lang.RuntimeException: unknown native failure"},
    };
    for (const Case& c : cases) {
        const jint result = runNative(env, [&] {
            c.thrower();
            return jint(7);
        });
        // The body would have returned 7, but the exception makes runNative return the zero of
        // jint instead.
        EXPECT_EQ(0, result) << c.raised;
        EXPECT_EQ(c.raised, takeJavaException(env));
    }
}

// The default result is the zero value of whatever type the body returns: 0.0f, JNI_FALSE, nullptr
// or 0.
TEST_F(NativeCall, DefaultResultsAfterAnException)
{
    auto fail = [] { throw std::runtime_error("x"); };
    EXPECT_EQ(0.0f, runNative(env, [&] { fail(); return 1.5f; }));
    // Each pending exception is taken before the next call, so every result is checked against a
    // clean environment.
    takeJavaException(env);
    EXPECT_EQ(JNI_FALSE, runNative(env, [&] { fail(); return jboolean(JNI_TRUE); }));
    takeJavaException(env);
    // Only the address of dummy is used, as a non-null jobject that the failing body never gets to
    // return.
    static int dummy = 0;
    EXPECT_EQ(nullptr, runNative(env, [&] { fail(); return reinterpret_cast<jobject>(&dummy); }));
    takeJavaException(env);
    EXPECT_EQ(0, runNative(env, [&] { fail(); return jlong(9); }));
    takeJavaException(env);
}

// A message given to a clause replaces e.what(). asAny also catches a thrown double, which no
// typed clause would match.
TEST_F(NativeCall, FixedMessagesAndTheCatchAll)
{
    runNative(env, [] { throw std::invalid_argument("engine text"); },
              as<std::invalid_argument>(java_exception::IllegalArgument, "Bad values to VertexArray constructor"));
    EXPECT_EQ("java.lang.IllegalArgumentException: Bad values to VertexArray constructor", takeJavaException(env));
    runNative(env, [] { throw 3.0; }, asAny(java_exception::Arithmetic, "Unable to invert matrix"));
    EXPECT_EQ("java.lang.ArithmeticException: Unable to invert matrix", takeJavaException(env));
    // A native's own check passes through a catch-all untouched.
    runNative(env, [] { raiseJava(java_exception::NullPointer, "own check"); },
              asAny(java_exception::Arithmetic, "Unable to invert matrix"));
    EXPECT_EQ("java.lang.NullPointerException: own check", takeJavaException(env));
}

TEST_F(NativeCall, ClassPickedFromTheMessage)
{
    // The first 10 characters are compared, which is exactly the length of "Node.align".
    auto alignClass = [](const std::runtime_error& e) {
        return std::string(e.what()).compare(0, 10, "Node.align") == 0 ? java_exception::IllegalState
                                                                        : java_exception::Arithmetic;
    };
    // This message starts with "Node.align", so alignClass picks IllegalState.
    runNative(env, [] { throw std::runtime_error("Node.align - not in the same scene graph"); },
              asPicked<std::runtime_error>(alignClass));
    EXPECT_EQ("java.lang.IllegalStateException: Node.align - not in the same scene graph", takeJavaException(env));
    // "singular" does not start with "Node.align", so this falls through to Arithmetic.
    runNative(env, [] { throw std::runtime_error("singular"); }, asPicked<std::runtime_error>(alignClass));
    EXPECT_EQ("java.lang.ArithmeticException: singular", takeJavaException(env));
}

// A JNI call that leaves an exception pending stops the native; the exception stays.
TEST_F(NativeCall, PendingJavaExceptionStopsTheNative)
{
    bool continued = false;
    const jint result = runNative(env, [&] {
        // Looking up a missing class leaves NoClassDefFoundError pending. stopIfPending then
        // leaves the body, and runNative returns 0 while keeping the VM's own exception rather
        // than replacing it.
        env->FindClass("no/such/Class");
        stopIfPending(env);
        continued = true;
        return jint(5);
    });
    EXPECT_EQ(0, result);
    EXPECT_FALSE(continued);
    EXPECT_EQ("java.lang.NoClassDefFoundError: no/such/Class", takeJavaException(env));
}

TEST_F(NativeCall, MissingExceptionClassLeavesTheVmsError)
{
    // When the exception class cannot be found, the lookup's NoClassDefFoundError is what stays
    // pending, and the given text is dropped.
    throwJavaException(env, "no/such/Exception", "text");
    EXPECT_EQ("java.lang.NoClassDefFoundError: no/such/Exception", takeJavaException(env));
}

// These helpers build and read Java arrays through region copies, independently of JavaArray, so
// they see only what JavaArray actually committed.
class JavaArrays : public NativeCall {
protected:
    jfloatArray floats(std::initializer_list<float> values)
    {
        jfloatArray array = env->NewFloatArray(jsize(values.size()));
        env->SetFloatArrayRegion(array, 0, jsize(values.size()), values.begin());
        return array;
    }
    float at(jfloatArray array, jsize i)
    {
        float v = 0;
        env->GetFloatArrayRegion(array, i, 1, &v);
        return v;
    }
};

TEST_F(JavaArrays, ChecksRunBeforeAnythingIsFetched)
{
    // The checks run in the constructor, in the order the rules were listed. A null array fails
    // nonNull, and a two-element array fails atLeast(3); in both cases the body stops before
    // reached is set.
    const ArrayRules rules = ArrayRules().nonNull("null array").atLeast(3, "too short");
    bool reached = false;
    runNative(env, [&] {
        JavaArray<jfloatArray> a(env, nullptr, rules);
        reached = true;
    });
    EXPECT_EQ("java.lang.NullPointerException: null array", takeJavaException(env));
    jfloatArray two = floats({1, 2});
    runNative(env, [&] {
        JavaArray<jfloatArray> a(env, two, rules);
        reached = true;
    });
    EXPECT_EQ("java.lang.IllegalArgumentException: too short", takeJavaException(env));
    EXPECT_FALSE(reached);
    env->DeleteLocalRef(two);
}

TEST_F(JavaArrays, NullIsAllowedWithoutNonNull)
{
    const jsize seen = runNative(env, [&] {
        // Without nonNull, a null array passes and atLeast is not applied to it: data() is null
        // and size() is 0.
        JavaArray<jfloatArray> a(env, nullptr, ArrayRules().atLeast(4, "too short"));
        EXPECT_EQ(nullptr, a.data());
        return a.size();
    });
    EXPECT_EQ(0, seen);
}

// Values the engine wrote reach Java on every path, also when the engine then throws.
TEST_F(JavaArrays, WrittenBackOnEveryPath)
{
    jfloatArray array = floats({1, 2, 3});
    runNative(env, [&] {
        JavaArray<jfloatArray> a(env, array);
        a[0] = 10;
    });
    EXPECT_EQ(10.0f, at(array, 0));
    runNative(env, [&] {
        JavaArray<jfloatArray> a(env, array);
        // The write made before the throw still reaches Java, because the array is written back
        // while the stack unwinds.
        a[1] = 20;
        throw std::runtime_error("engine failed");
    });
    EXPECT_EQ("java.lang.IllegalStateException: engine failed", takeJavaException(env));
    EXPECT_EQ(20.0f, at(array, 1));
    runNative(env, [&] {
        // With readOnly, changes to the fetched elements are discarded when the array is released.
        JavaArray<jfloatArray> a(env, array, ArrayRules().readOnly());
        EXPECT_EQ(3.0f, a[2]);
        a[2] = 30; // not written back
    });
    EXPECT_EQ(3.0f, at(array, 2));
    env->DeleteLocalRef(array);
}

TEST_F(JavaArrays, EveryElementType)
{
    jintArray ints = env->NewIntArray(2);
    jbyteArray bytes = env->NewByteArray(2);
    jshortArray shorts = env->NewShortArray(2);
    jlongArray longs = env->NewLongArray(2);
    // Each element type is written at index 1 and read back after the natives return, which shows
    // every specialization commits its writes.
    runNative(env, [&] {
        JavaArray<jintArray> i(env, ints);
        JavaArray<jbyteArray> b(env, bytes);
        JavaArray<jshortArray> s(env, shorts);
        JavaArray<jlongArray> l(env, longs);
        i[1] = 7;
        b[1] = 8;
        s[1] = 9;
        l[1] = 10;
    });
    jint i = 0;
    jbyte b = 0;
    jshort s = 0;
    jlong l = 0;
    env->GetIntArrayRegion(ints, 1, 1, &i);
    env->GetByteArrayRegion(bytes, 1, 1, &b);
    env->GetShortArrayRegion(shorts, 1, 1, &s);
    env->GetLongArrayRegion(longs, 1, 1, &l);
    EXPECT_EQ(7, i);
    EXPECT_EQ(8, b);
    EXPECT_EQ(9, s);
    EXPECT_EQ(10, l);
    env->DeleteLocalRef(ints);
    env->DeleteLocalRef(bytes);
    env->DeleteLocalRef(shorts);
    env->DeleteLocalRef(longs);
}

TEST_F(NativeCall, Utf8StringOfAJavaString)
{
    jstring name = env->NewStringUTF("scene.m3g");
    const std::string seen = runNative(env, [&] {
        Utf8String chars(env, name, "name is null");
        // The characters are copied into a std::string before the Utf8String goes out of scope.
        return std::string(chars.c_str());
    });
    EXPECT_EQ("scene.m3g", seen);
    // A null Java string raises NullPointerException with the message passed to the constructor.
    runNative(env, [&] { Utf8String chars(env, nullptr, "name is null"); });
    EXPECT_EQ("java.lang.NullPointerException: name is null", takeJavaException(env));
    env->DeleteLocalRef(name);
}

}
