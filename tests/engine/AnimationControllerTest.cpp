/*
 * Tests for AnimationController: the defaults of create and resetToDefaults, validation of the
 * active interval and weight, the linear mapping of world time to sequence position, the activity
 * queries, duplication, loading from encoded records, printing, and the Java peer. Each test
 * builds its own controller and checks it through public getters, mostly via stateOf, which turns
 * the whole visible state into one comparable value. ownPart isolates the controller's own section
 * of print output. The peer test is built only when OMBRIX_M3G_DESKTOP is defined, and the print
 * test expects different output with and without it.
 */
#include "ExactThrow.h"
#include "FakeJni.h"
#include "LoadFixture.h"
#include "ObjectEncoders.h"
#include "OutputCapture.h"
#include "ombrix_m3g/AnimationController.h"
#include "ombrix_m3g/JavaPeer.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <string>

using ombrix_m3g::AnimationController;
using ombrix_writer::AnimationControllerFields;
using ombrix_writer::animationControllerRecord;
using ombrix_test::loadObjects;

namespace {

// Used to check that a NaN weight is rejected both by the setter and by the loader.
const float NaN = std::numeric_limits<float>::quiet_NaN();
const float INF = std::numeric_limits<float>::infinity();

// Everything a controller holds, as its getters show it.
struct State {
    int start, end;
    float weight, speed;
    int refWorldTime;
    // There is no direct getter for this, so stateOf reads it as the position at the reference
    // world time.
    float positionAtRef;
    bool operator==(const State& o) const
    {
        // Exact float comparison is intended, since every expected value is stored exactly as it
        // was set.
        return start == o.start && end == o.end && weight == o.weight && speed == o.speed &&
               refWorldTime == o.refWorldTime && positionAtRef == o.positionAtRef;
    }
};

State stateOf(const AnimationController& c)
{
    // getPosition at getRefWorldTime yields the stored reference position, because the elapsed
    // world time there is zero.
    return {c.getActiveIntervalStart(), c.getActiveIntervalEnd(), c.getWeight(), c.getSpeed(),
            c.getRefWorldTime(), c.getPosition(c.getRefWorldTime())};
}

// Captures print output, checks it opens with the OBJECT_3D section and returns the text from the
// controller's own header on. If that header is missing, it returns the whole output so a failed
// comparison shows everything.
std::string ownPart(AnimationController& c)
{
    ombrix_test::OutputCapture capture;
    c.print();
    const std::string out = capture.out();
    EXPECT_EQ(0u, out.find("OBJECT_3D\n")) << out;
    const size_t own = out.find("AnimationController Object\n");
    return own == std::string::npos ? out : out.substr(own);
}

} // namespace

TEST(AnimationController, CreateGivesWeightOneButResetToDefaultsWeightZero)
{
    auto c = AnimationController::create();
    // With speed 1 and reference 0 at world time 0, getPosition(25) is 0 + 1 * (25 - 0) = 25.
    EXPECT_TRUE(stateOf(*c) == (State{0, 0, 1.0f, 1.0f, 0, 0.0f}));
    EXPECT_FLOAT_EQ(c->getPosition(25), 25.0f);

    c->setActiveInterval(3, 9);
    c->setSpeed(4, 2);
    c->setPosition(7, 11);
    // Unlike create, which gives weight 1, resetToDefaults leaves weight 0, so the controller is
    // inactive afterwards.
    c->resetToDefaults();
    EXPECT_TRUE(stateOf(*c) == (State{0, 0, 0.0f, 1.0f, 0, 0.0f}));
    EXPECT_FALSE(c->isActive(0)); // weight 0
}

TEST(AnimationController, ActiveIntervalMustNotEndBeforeItStarts)
{
    auto c = AnimationController::create();
    c->setActiveInterval(10, 20);
    // Every reversed pair, including the extreme INT_MAX to INT_MIN, must throw and leave the
    // earlier interval 10 to 20 untouched.
    for (auto bad : {std::make_pair(5, 4), std::make_pair(INT_MAX, INT_MIN), std::make_pair(0, -1)}) {
        EXPECT_THROW_EXACT(c->setActiveInterval(bad.first, bad.second), std::invalid_argument,
                           "Invalid active interval");
        EXPECT_EQ(c->getActiveIntervalStart(), 10);
        EXPECT_EQ(c->getActiveIntervalEnd(), 20);
    }
    // An empty interval where start equals end is allowed, as is the full int range.
    c->setActiveInterval(5, 5);
    EXPECT_EQ(c->getActiveIntervalStart(), 5);
    EXPECT_EQ(c->getActiveIntervalEnd(), 5);
    c->setActiveInterval(INT_MIN, INT_MAX);
    EXPECT_EQ(c->getActiveIntervalStart(), INT_MIN);
    EXPECT_EQ(c->getActiveIntervalEnd(), INT_MAX);
}

TEST(AnimationController, WeightRejectsNegativesAndNaN)
{
    auto c = AnimationController::create();
    c->setWeight(0.75f);
    // Even a tiny negative value is rejected. A failed call must keep the previous weight of 0.75.
    for (float bad : {-0.5f, -1e-30f, -INF, NaN}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW_EXACT(c->setWeight(bad), std::invalid_argument, "Invalid blending weight");
        EXPECT_EQ(c->getWeight(), 0.75f);
    }
    // Zero and infinity are both accepted and stored unchanged.
    for (float ok : {0.0f, 1e-30f, 3.0f, INF}) {
        c->setWeight(ok);
        EXPECT_EQ(c->getWeight(), ok);
    }
}

TEST(AnimationController, SpeedKeepsThePositionAtTheWorldTimeOfTheChange)
{
    auto c = AnimationController::create();
    c->setSpeed(2, 0);
    c->setPosition(0, 0);
    EXPECT_FLOAT_EQ(c->getPosition(10), 20);
    // Changing speed rebases at the given world time: the reference becomes 10 with position 20,
    // so at 15 the position is 20 + 1 * 5 = 25.
    c->setSpeed(1, 10);
    EXPECT_EQ(c->getSpeed(), 1.0f);
    EXPECT_EQ(c->getRefWorldTime(), 10);
    EXPECT_FLOAT_EQ(c->getPosition(10), 20);
    EXPECT_FLOAT_EQ(c->getPosition(15), 25);
    c->setSpeed(-0.5f, 20);
    // Rebased at 20 with position 25 + 1 * 10 = 30. At 40 it is 30 - 0.5 * 20 = 20.
    EXPECT_FLOAT_EQ(c->getPosition(20), 30);
    EXPECT_FLOAT_EQ(c->getPosition(40), 20);
    c->setSpeed(0, 30);
    // Rebased at 30 with position 30 - 0.5 * 10 = 25. Speed 0 then holds it there for any later
    // time.
    EXPECT_FLOAT_EQ(c->getPosition(1000), 25);

    c->setPosition(5.5f, 100);
    EXPECT_EQ(c->getRefWorldTime(), 100);
    // setPosition moves the reference time to 100. With speed 0 the position is 5.5 at any world
    // time.
    EXPECT_FLOAT_EQ(c->getPosition(0), 5.5f);
    c->setSpeed(1, 100);
    // Speed 1 from 5.5 at 100 gives 5.5 + (90 - 100) = -4.5.
    EXPECT_FLOAT_EQ(c->getPosition(90), -4.5f);
}

TEST(AnimationController, PositionTakesTheTimeDifferenceWithoutWrapping)
{
    auto c = AnimationController::create();
    c->setPosition(0, INT_MIN);
    // INT_MAX - INT_MIN is 4294967295, which does not fit in an int, so the difference must be
    // taken in a wider type.
    EXPECT_FLOAT_EQ(c->getPosition(INT_MAX), 4294967295.0f);
    c->setPosition(1, INT_MAX);
    EXPECT_FLOAT_EQ(c->getPosition(INT_MIN), -4294967295.0f);
    c->setSpeed(0.5f, INT_MAX);
    // Rebased at INT_MAX with position 1, this gives 1 + 0.5 * -4294967295, about -2147483646.5,
    // which float rounds near -2147483647.
    EXPECT_FLOAT_EQ(c->getPosition(INT_MIN), -2147483647.0f);
}

TEST(AnimationController, ActivityAndTimeToActivity)
{
    const struct {
        const char* name;
        int start, end;
        float weight;
        int t;
        bool active;
        int timeToActivity;
    } cases[] = {
        {"new, at 0", 0, 0, 1, 0, true, 0},
        {"new, later", 0, 0, 1, 1000, true, 0},
        {"new, before 0", 0, 0, 1, -5, true, 5},
        {"before the interval", 100, 200, 1, 99, false, 1},
        {"at its start", 100, 200, 1, 100, true, 0},
        {"at its last time", 100, 200, 1, 199, true, 0},
        {"at its end", 100, 200, 1, 200, false, INT_MAX},
        {"long after", 100, 200, 1, INT_MAX, false, INT_MAX},
        {"weight 0, inside", 100, 200, 0, 150, false, INT_MAX},
        {"weight 0, before", 100, 200, 0, 50, false, INT_MAX},
        {"weight 0, always", 0, 0, 0, 0, false, INT_MAX},
        {"start equal to end", 5, 5, 1, 5, true, 0},
        {"start equal to end, before", 5, 5, 1, 0, true, 5},
        {"start equal to end, after", 5, 5, 1, 1000, true, 0},
        {"tiny weight", 100, 200, 1e-30f, 150, true, 0},
        {"wait beyond the int range", INT_MAX, INT_MAX, 1, INT_MIN, true, INT_MAX},
        {"wait of the whole int range", INT_MAX, INT_MAX, 1, -1, true, INT_MAX},
        {"wait up to INT_MAX", INT_MAX, INT_MAX, 1, 0, true, INT_MAX},
        {"interval from INT_MIN", INT_MIN, 0, 1, INT_MIN, true, 0},
        {"wide interval, before", 0, INT_MAX, 1, INT_MIN, false, INT_MAX},
        {"wide interval, just before", 0, INT_MAX, 1, -2147483647, false, 2147483647},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh controller for each case keeps the cases independent.
        auto controller = AnimationController::create();
        controller->setActiveInterval(c.start, c.end);
        controller->setWeight(c.weight);
        EXPECT_EQ(controller->isActive(c.t), c.active);
        EXPECT_EQ(controller->timeToActivity(c.t), c.timeToActivity);
    }
}

TEST(AnimationController, DuplicateCopiesEveryField)
{
    auto c = AnimationController::create();
    c->setUserID(42);
    c->setActiveInterval(-10, 30);
    c->setWeight(0.25f);
    c->setSpeed(3, 7);
    c->setPosition(1.5f, 9);
    // The cast checks that duplicate returns an AnimationController, and EXPECT_NE checks that it
    // is a distinct object.
    auto copy = boost::dynamic_pointer_cast<AnimationController>(c->duplicate());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, c);
    EXPECT_EQ(copy->getUserID(), 42);
    EXPECT_TRUE(stateOf(*copy) == (State{-10, 30, 0.25f, 3.0f, 9, 1.5f}));
    // Copied reference 1.5 at 9 with speed 3 gives 1.5 + 3 * 1 = 4.5 at world time 10.
    EXPECT_FLOAT_EQ(copy->getPosition(10), 4.5f);
    // Changing the original afterwards must not alter the copy.
    c->setWeight(1);
    c->setSpeed(1, 0);
    EXPECT_EQ(copy->getWeight(), 0.25f);
    EXPECT_EQ(copy->getSpeed(), 3.0f);

    // A weight of 0 is copied as it is.
    auto off = AnimationController::create();
    off->setWeight(0);
    auto offCopy = boost::dynamic_pointer_cast<AnimationController>(off->duplicate());
    ASSERT_TRUE(offCopy);
    EXPECT_EQ(offCopy->getWeight(), 0.0f);
}

TEST(AnimationController, LoadSetsTheFileFields)
{
    AnimationControllerFields f;
    f.userID = 8;
    f.speed = 2;
    f.weight = 0.5f;
    f.activeIntervalStart = 10;
    f.activeIntervalEnd = 20;
    f.referenceSequenceTime = 3.5f;
    f.referenceWorldTime = 7;
    AnimationControllerFields off;
    off.weight = 0;
    AnimationControllerFields plain;
    const auto result =
        loadObjects({animationControllerRecord(f), animationControllerRecord(off), animationControllerRecord(plain)});
    // The result holds one object more than the three records, and the controllers sit at indexes
    // 1 to 3.
    ASSERT_EQ(result.objects.size(), 4u);

    auto c = boost::dynamic_pointer_cast<AnimationController>(result.objects[1]);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->getUserID(), 8);
    EXPECT_TRUE(stateOf(*c) == (State{10, 20, 0.5f, 2.0f, 7, 3.5f}));
    // 3.5 + 2 * (8 - 7) = 5.5.
    EXPECT_FLOAT_EQ(c->getPosition(8), 5.5f);

    // The weight is the file's, 0 included (not the weight 1 of create).
    auto o = boost::dynamic_pointer_cast<AnimationController>(result.objects[2]);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->getWeight(), 0.0f);
    EXPECT_FALSE(o->isActive(0));
    auto p = boost::dynamic_pointer_cast<AnimationController>(result.objects[3]);
    ASSERT_TRUE(p);
    // Default-constructed fields load to the same state that create gives.
    EXPECT_TRUE(stateOf(*p) == (State{0, 0, 1.0f, 1.0f, 0, 0.0f}));
}

TEST(AnimationController, LoadAppliesTheSetterChecks)
{
    AnimationControllerFields negative;
    negative.weight = -1;
    AnimationControllerFields notANumber;
    notANumber.weight = NaN;
    AnimationControllerFields reversed;
    reversed.activeIntervalStart = 5;
    reversed.activeIntervalEnd = 4;
    EXPECT_THROW_EXACT(loadObjects({animationControllerRecord(negative)}), std::invalid_argument,
                       "Invalid blending weight");
    EXPECT_THROW_EXACT(loadObjects({animationControllerRecord(notANumber)}), std::invalid_argument,
                       "Invalid blending weight");
    EXPECT_THROW_EXACT(loadObjects({animationControllerRecord(reversed)}), std::invalid_argument,
                       "Invalid active interval");
    auto truncated = animationControllerRecord(AnimationControllerFields());
    // Dropping the last body byte makes the stream run out before all fields are read.
    truncated.body.resize(truncated.body.size() - 1);
    EXPECT_THROW_EXACT(loadObjects({truncated}), std::runtime_error, "M3gObjectInputStream: unexpected end of data");
}

TEST(AnimationController, PrintShowsEveryField)
{
    auto c = AnimationController::create();
    // The negative start is expected to print as 4294967295, its value read as an unsigned 32-bit
    // number.
    c->setActiveInterval(-1, 20);
    c->setWeight(0.5f);
    c->setSpeed(2, 0);
    c->setPosition(3.25f, 7);
    const std::string header = "AnimationController Object\n==========================\n";
#ifdef OMBRIX_M3G_DESKTOP
    EXPECT_EQ(ownPart(*c), header +
                               "Speed:               2.000000\n"
                               "Weight:              0.500000\n"
                               "ActiveIntervalStart: 4294967295\n"
                               "ActiveIntervalEnd:   20\n"
                               "RefSeqTime:          3.250000\n"
                               "RefWorldTime:        7\n");
#else
    // Without OMBRIX_M3G_DESKTOP, only the header and six empty lines are printed.
    EXPECT_EQ(ownPart(*c), header + std::string(6, '\n'));
#endif
}

#ifdef OMBRIX_M3G_DESKTOP
TEST(AnimationController, PeerIsOfTheAnimationControllerClass)
{
    ombrix_test::FakeJni jni;
    jni.knownClasses = {"javax/microedition/m3g/AnimationController"};
    auto c = AnimationController::create();
    // FakeJni knows the class, so a peer is created and exactly one handle is constructed for it.
    EXPECT_NE(c->getJavaPeer(jni.env()), nullptr);
    ASSERT_EQ(jni.constructedHandles.size(), 1u);
    auto* cell = reinterpret_cast<ombrix_m3g::ObjectHandle*>(jni.constructedHandles[0]);
    EXPECT_EQ(cell->object, c);
    // The test frees the handle cell itself after checking that it points back to the controller.
    delete cell;
    EXPECT_EQ(jni.calls.at(0), "FindClass javax/microedition/m3g/AnimationController");
}
#endif
