/*
 * Feeds hand-built byte streams to Object3D::load through a TestObject and checks what it reads.
 * It reads the user ID, then track indices that are looked up in the list of objects already
 * loaded, then user parameters that are collected into a MapUserObject. The streams are written
 * with FieldWriter in the order load reads them. Standard output and standard error are captured
 * to check the echoed parameters and the print output. Each refusal must throw runtime_error with
 * an exact message.
 */
#include "ExactThrow.h"
#include "M3gWriter.h"
#include "OutputCapture.h"
#include "StreamOverBytes.h"
#include "TestObjects.h"
#include "ombrix_m3g/MapUserObject.h"

#include <gtest/gtest.h>

using ombrix_m3g::MapUserObject;
using ombrix_m3g::ObjectList;
using ombrix_writer::Bytes;
using ombrix_writer::FieldWriter;
using ombrix_test::TestObject;
using ombrix_test::TestTrack;

namespace {

const char* const BAD_TRACK_INDEX = "Object3D file load.. invalid AnimationTrack refernece index";
const char* const BAD_TRACK_TARGET = "Object3D file load.. invalid AnimationTrack being set as attribute";

// One user parameter: its ID and its raw bytes, held as a string.
struct Parameter {
    uint32_t id;
    std::string value;
};

// The Object3D part of an object as a file stores it.
FieldWriter object3DPart(uint32_t userID, const std::vector<uint32_t>& tracks, const std::vector<Parameter>& parameters)
{
    FieldWriter w;
    // Writes the user ID, the track index array, the parameter count, then an ID and a byte array
    // for each parameter.
    w.uint32(userID).uint32Array(tracks).uint32(uint32_t(parameters.size()));
    for (const Parameter& p : parameters)
        w.uint32(p.id).byteArray(Bytes(p.value.begin(), p.value.end()));
    return w;
}

// Positions 0 and 1 are the empty entries of a file's object list; then a track and an object.
ObjectList objectsReadSoFar()
{
    // Index 2 is the only valid track; index 3 is not a track, and the list's size, 4, is the
    // first index not yet read.
    return {boost::shared_ptr<ombrix_m3g::Object3D>(), boost::shared_ptr<ombrix_m3g::Object3D>(), TestTrack::create(),
            TestObject::create()};
}

struct Loaded {
    boost::shared_ptr<TestObject> object;
    std::string err;
};

Loaded load(const FieldWriter& fields, const ObjectList& objects)
{
    ombrix_test::StreamOverBytes s(fields.bytes());
    Loaded loaded{TestObject::create(), ""};
    // Capturing starts before load, so the parameters that load echoes end up in err.
    ombrix_test::OutputCapture capture;
    loaded.object->load(s.stream, objects);
    loaded.err = capture.err();
    return loaded;
}

}

TEST(Object3DLoad, ReadsUserIDTracksAndParameters)
{
    const ObjectList objects = objectsReadSoFar();
    const Loaded loaded = load(object3DPart(0xFFFFFFFE, {2}, {{9, "abc"}, {3, ""}}), objects);
    // The stored 0xFFFFFFFE is read back as a signed ID, -2, and index 2 resolves to the very
    // object in the list.
    EXPECT_EQ(loaded.object->getUserID(), -2);
    ASSERT_EQ(loaded.object->getAnimationTrackCount(), 1);
    EXPECT_EQ(loaded.object->getAnimationTrack(0), objects[2]);

    auto map = boost::dynamic_pointer_cast<MapUserObject>(loaded.object->getUserObject());
    ASSERT_TRUE(map);
    EXPECT_EQ(map->parameters().size(), 2u);
    EXPECT_EQ(map->parameters().at(9), (std::vector<unsigned char>{'a', 'b', 'c'}));
    EXPECT_TRUE(map->parameters().at(3).empty());
    EXPECT_EQ(loaded.err, "ID = 9Value = abc\nID = 3Value = \n");
}

// load first resets the object: the earlier ID 44 and user object are gone, and with no parameters
// no new user object is made.
TEST(Object3DLoad, ResetsToDefaultsFirstAndMakesNoUserObjectWithoutParameters)
{
    ombrix_test::StreamOverBytes s(object3DPart(0, {}, {}).bytes());
    auto object = TestObject::create();
    object->setUserID(44);
    object->setUserObject(boost::shared_ptr<ombrix_m3g::UserObject>(new MapUserObject));
    object->load(s.stream, objectsReadSoFar());
    EXPECT_EQ(object->getUserID(), 0);
    EXPECT_FALSE(object->getUserObject());
}

TEST(Object3DLoad, TrackReferencesAreChecked)
{
    const struct {
        uint32_t index;
        const char* message;
    } cases[] = {
        {4, BAD_TRACK_INDEX},          // the list's size: a forward reference
        {0xFFFFFFFF, BAD_TRACK_INDEX}, //
        {0, BAD_TRACK_TARGET},         // the null entry
        {1, BAD_TRACK_TARGET},         // the header's empty entry
        {3, BAD_TRACK_TARGET},         // an object of another class
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        // The first index, 2, is valid, so every failure comes from the second index in each case.
        ombrix_test::StreamOverBytes s(object3DPart(1, {2, c.index}, {}).bytes());
        auto object = TestObject::create();
        EXPECT_THROW_EXACT(object->load(s.stream, objectsReadSoFar()), std::runtime_error, c.message);
    }
}

// A repeated index is not merged, and duplicate keeps both entries pointing to the same track
// object.
TEST(Object3DLoad, ATrackListedTwiceIsKeptTwiceAndDuplicatedAsItIs)
{
    const ObjectList objects = objectsReadSoFar();
    const Loaded loaded = load(object3DPart(5, {2, 2}, {}), objects);
    ASSERT_EQ(loaded.object->getAnimationTrackCount(), 2);
    EXPECT_EQ(loaded.object->getAnimationTrack(1), objects[2]);

    auto copy = loaded.object->duplicate();
    ASSERT_EQ(copy->getAnimationTrackCount(), 2);
    EXPECT_EQ(copy->getAnimationTrack(0), objects[2]);
    EXPECT_EQ(copy->getAnimationTrack(1), objects[2]);
    EXPECT_EQ(copy->getUserID(), 5);
}

TEST(Object3DLoad, DuplicatedParameterIDIsRefused)
{
    // The third parameter repeats ID 7, so the load fails after reading two parameters and leaves
    // no user object set.
    ombrix_test::StreamOverBytes s(object3DPart(1, {}, {{7, "a"}, {8, "b"}, {7, "c"}}).bytes());
    auto object = TestObject::create();
    ombrix_test::OutputCapture quiet;
    EXPECT_THROW_EXACT(object->load(s.stream, objectsReadSoFar()), std::runtime_error,
                       "Duplicated ID while reading user params.");
    EXPECT_FALSE(object->getUserObject());
}

TEST(Object3DLoad, CountsBeyondTheDataLeftAreRefusedBeforeAllocating)
{
    const char* const tooLong = "M3gObjectInputStream: array length exceeds the data left";
    // Each case puts a count or length far larger than the few bytes that follow: the track count,
    // the parameter count after an empty track array, or the byte length of the single parameter's
    // value.
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"track count", FieldWriter().uint32(1).uint32(0x40000000).uint32(2).bytes()},
        {"parameter count", FieldWriter().uint32(1).uint32(0).uint32(0xFFFFFFFF).uint32(1).uint32(0).bytes()},
        {"parameter length", FieldWriter().uint32(1).uint32(0).uint32(1).uint32(7).uint32(0x7FFFFFFF).bytes()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ombrix_test::StreamOverBytes s(c.bytes);
        auto object = TestObject::create();
        EXPECT_THROW_EXACT(object->load(s.stream, objectsReadSoFar()), std::runtime_error, tooLong);
    }
}

TEST(Object3DLoad, LoadedParametersArePrintedInAscendingIDOrder)
{
    // ID 20 is stored before ID 4, yet print lists 4 first. Builds without the desktop define
    // print only the heading lines.
    const Loaded loaded = load(object3DPart(3, {}, {{20, "twenty"}, {4, "four"}}), objectsReadSoFar());
    ombrix_test::OutputCapture capture;
    loaded.object->print();
#ifdef OMBRIX_M3G_DESKTOP
    EXPECT_EQ(capture.out(), "OBJECT_3D\n=========\nUserID:                 3\nNumUserParams:          2\n"
                             "ParameterID:    4,      Value: four\nParameterID:    20,      Value: twenty\n");
#else
    EXPECT_EQ(capture.out(), "OBJECT_3D\n=========\n\n\n\n\n");
#endif
}
