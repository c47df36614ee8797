#include "DrainHook.h"
#include "FakeAccelerometer.h"
#include "RecordingWindow.h"
#include "TempDirectory.h"

#include "handscene/CarouselKeys.h"
#include "handscene/SensorControl.h"
#include "handscene/SerialPort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

using namespace handscene;
using handscene_test::beforeDrain;
using handscene_test::RecordingWindow;
using handscene_test::TempDirectory;
using ombrix_test::FakeAccelerometer;
using Bytes = std::vector<uint8_t>;
using Keys = std::vector<unsigned long>;
using Strings = std::vector<std::string>;
using namespace std::chrono_literals;

namespace {

const Strings kSetupLines = {"+++\r", "atsi,2\r", "atsi,8\r", "atsi,14\r", "atmf\r"};
const Strings kConnected = {"Connecting to Accelermeter...", "Connected to Accelermeter.",
                            "Accelermeter in fast mode now.", "Reading accelermeter..."};
// A hang-up while reading: -EIO.
const std::string kReadFailure = "-5: Failed to read Accelermeter. Please reset it!";

// Held level: y's offset makes -0.2 g level.
const Bytes kLevel = FakeAccelerometer::frameForG(0.0, -0.2, 1.0);

void append(Bytes& stream, const Bytes& frame, int times = 1)
{
    for (int i = 0; i < times; ++i)
        stream.insert(stream.end(), frame.begin(), frame.end());
}

Strings concat(Strings a, const Strings& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class SensorEndToEnd : public ::testing::Test {
protected:
    void connect()
    {
        control.connectSensor(window);
        ASSERT_TRUE(sensor.waitForStreamStarts(1, 20s));
        ASSERT_TRUE(window.waitForStatus("Reading accelermeter..."));
    }

    FakeAccelerometer sensor;
    TempDirectory data;
    RecordingWindow window;
    SensorControl control{data.path(), sensor.devicePath()};
};

TEST_F(SensorEndToEnd, SetsUpTheSensorReadsItAndReportsAHangUp)
{
    control.connectSensor(window);
    control.connectSensor(window); // a link runs: nothing
    connect();
    control.connectSensor(window);
    Bytes stream;
    append(stream, kLevel, 50);
    sensor.send(stream);
    sensor.hangUp();
    ASSERT_TRUE(window.waitForStatus(kReadFailure));
    EXPECT_EQ(sensor.setupLines(), kSetupLines);
    EXPECT_EQ(sensor.streamStarts(), 1);
    EXPECT_EQ(window.statuses(), concat(kConnected, {kReadFailure}));
    EXPECT_EQ(window.commands(), std::vector<int>{kConnectSensorCommand});
    EXPECT_TRUE(window.keys().empty());
}

TEST_F(SensorEndToEnd, TiltFramesGiveKeysAtTheRingIndices)
{
    connect();
    // A '}' ends a read: the link must fetch the escaped byte with a read of its own.
    const Bytes first = FakeAccelerometer::frameForG(0.0, -0.2, 1.0);
    ASSERT_EQ(first[1], 0x7D);
    sensor.send(Bytes(first.begin(), first.begin() + 2));
    sensor.pause(200ms);
    sensor.send(Bytes(first.begin() + 2, first.end()));

    Bytes stream;
    append(stream, kLevel, 39);
    append(stream, FakeAccelerometer::frameForG(0.6, -0.2, 1.0), 10);   // ring index 50: right
    append(stream, kLevel, 40);
    append(stream, FakeAccelerometer::frameForG(0.0, -0.8, 1.0), 10);   // index 0: back
    append(stream, FakeAccelerometer::frame(4095, 0, 1296, 1097), 2);   // 7 g: dropped, index stays 0
    append(stream, kLevel, 49);
    append(stream, FakeAccelerometer::frameForG(-3.0, -0.2, 1.0), 1);   // index 50: one in ten, left
    append(stream, kLevel, 39);
    append(stream, FakeAccelerometer::frameForG(0.0, 0.5, 1.0), 11);    // index 0: forward
    append(stream, FakeAccelerometer::frameForG(0.6, -0.2, 1.0), 49);   // index 49: no evaluation
    sensor.send(stream);

    ASSERT_TRUE(window.waitForKeys(6));
    sensor.hangUp();
    ASSERT_TRUE(window.waitForStatus(kReadFailure));
    EXPECT_EQ(window.keys(), (Keys{kKeyPrevUser, kKeyNextItem, kKeyNextItem, kKeyNextItem, kKeyNextUser, kKeyPrevItem}));
}

// One batch of 50 stored frames: a gesture between idle frames, then ten frames held a little
// to the right, whose key at ring index 50 tells that the batch has been read. Those frames
// are idle to the gesture trimming (below 1.2 g all told).
Bytes gestureBatch(int shape)
{
    Bytes batch;
    append(batch, kLevel, 5);
    for (int k = 0; k < 30; ++k) {
        const double swing = 2.0 * std::sin(M_PI * k / 29.0);
        const double g[4][3] = {{swing, -0.2, 1.0}, {-swing, -0.2, 1.0}, {0.0, swing, 1.0}, {0.0, -0.2, 1.0 + swing}};
        append(batch, FakeAccelerometer::frameForG(g[shape][0], g[shape][1], g[shape][2]));
    }
    append(batch, kLevel, 5);
    append(batch, FakeAccelerometer::frameForG(0.4, -0.2, 1.0), 10);
    return batch;
}

TEST_F(SensorEndToEnd, RecordedGesturesArePlayedBackAndRecognised)
{
    connect();
    size_t keys = 0;
    const auto capture = [&](int shape, bool recordMode) {
        control.beginGestureCapture();
        sensor.send(gestureBatch(shape));
        EXPECT_TRUE(window.waitForKeys(++keys));
        return control.endGestureCapture(recordMode);
    };
    for (int shape = 0; shape < 4; ++shape) {
        const auto outcome = capture(shape, true);
        EXPECT_EQ(outcome.number, shape);
        EXPECT_FALSE(outcome.saveFailed);
    }
    for (int shape : {2, 0, 3, 1})
        EXPECT_EQ(capture(shape, false).number, shape);
    EXPECT_FALSE(data.read("gsx-3.txt").empty());
    EXPECT_EQ(window.keys(), Keys(keys, kKeyPrevUser));
}

TEST_F(SensorEndToEnd, DisabledTiltSendsNoKeysWhileGesturesStillCapture)
{
    control.setTiltEnabled(false);
    connect();
    control.beginGestureCapture();
    sensor.send(gestureBatch(0));
    // No key tells when the batch has been read, so the sensor falls silent (a hang-up would
    // drop what is still queued in the terminal) and the link stops once it has read all.
    ASSERT_TRUE(window.waitForStatus("Stop reading accelermeter."));
    EXPECT_TRUE(window.keys().empty());
    EXPECT_EQ(control.endGestureCapture(true).number, 0);
    EXPECT_FALSE(data.read("gsx-0.txt").empty());
}

TEST_F(SensorEndToEnd, ALongCaptureKeepsItsFirstFramesInOrder)
{
    // Without tilt keys to tell when the frames have been read, the sensor falls silent and
    // the link stops once it has read them all.
    control.setTiltEnabled(false);
    connect();
    control.beginGestureCapture();
    Bytes stream;
    append(stream, kLevel, 5);
    append(stream, FakeAccelerometer::frameForG(2.0, -0.2, 1.0), 145);
    append(stream, FakeAccelerometer::frameForG(-2.0, -0.2, 1.0), 195);
    append(stream, kLevel, 5);
    sensor.send(stream);
    ASSERT_TRUE(window.waitForStatus("Stop reading accelermeter."));
    const SensorCommands::GestureOutcome outcome = control.endGestureCapture(true);
    EXPECT_EQ(outcome.number, 0);
    EXPECT_TRUE(outcome.captureFull);
    EXPECT_EQ(gestureStatusText(true, outcome), "Gesture Recorded as #0 (capture full)");
    // Frames 5 to 299: the idle start trimmed, the frames after the 300th never stored.
    std::istringstream lines(data.read("gsx-0.txt"));
    std::vector<int> xs;
    for (int x, y, z; lines >> x >> y >> z;)
        xs.push_back(x);
    ASSERT_EQ(xs.size(), 295u);
    EXPECT_GT(*std::min_element(xs.begin(), xs.begin() + 145), 15);
    EXPECT_LT(*std::max_element(xs.begin() + 145, xs.end()), -15);
}

TEST_F(SensorEndToEnd, SilentSensorFreesThePortBeforeANewConnection)
{
    // As the main window does: the command asks for a new connection.
    window.onCommand([this](int command) {
        if (command == kConnectSensorCommand)
            control.connectSensor(window);
    });
    connect();
    // Nothing arrives: the read gives up, the port is closed and the new link can open it.
    ASSERT_TRUE(sensor.waitForStreamStarts(2, 30s));
    ASSERT_TRUE(window.waitForStatus("Reading accelermeter...", 2));
    control.shutdown(); // the second link waits in its read: it must return at once
    EXPECT_EQ(window.statuses(), concat(concat(kConnected, {"Stop reading accelermeter."}), kConnected));
    EXPECT_EQ(window.commands(), std::vector<int>{kConnectSensorCommand});
    EXPECT_EQ(sensor.setupLines(), concat(kSetupLines, kSetupLines));
}

TEST_F(SensorEndToEnd, ShutdownStopsTheLinkForGood)
{
    connect();
    control.shutdown();
    const size_t calls = window.callCount();
    control.connectSensor(window);
    Bytes stream;
    append(stream, FakeAccelerometer::frameForG(0.6, -0.2, 1.0), 100);
    sensor.send(stream);
    SerialPort port;
    EXPECT_EQ(port.open(sensor.devicePath(), AccelerometerLink::kBaudRate), 0) << "the link closed the device";
    EXPECT_EQ(window.callCount(), calls);
}

TEST_F(SensorEndToEnd, ShutdownWhileSettingUp)
{
    control.connectSensor(window);
    ASSERT_TRUE(window.waitForStatus("Connected to Accelermeter."));
    control.shutdown();
    EXPECT_EQ(window.statuses(), (Strings{"Connecting to Accelermeter...", "Connected to Accelermeter."}));
    EXPECT_EQ(sensor.streamStarts(), 0);
}

struct HangUpCase {
    // Where the terminal goes: while the link is held in this status call, or inside its n-th
    // wait for written bytes to drain (the bytes are out, the write has not returned). Either
    // way the hang-up falls between the same two of the link's steps however slowly either
    // side runs.
    std::string atStatus;
    int inDrain;
    Strings statuses;
    // Only a link that was reading asks for a new connection.
    std::vector<int> commands;
};

void PrintTo(const HangUpCase& c, std::ostream* out)
{
    if (c.inDrain > 0)
        *out << "inside drain " << c.inDrain;
    else
        *out << "at \"" << c.atStatus << '"';
}

class SensorHangUp : public SensorEndToEnd, public ::testing::WithParamInterface<HangUpCase> {
protected:
    void TearDown() override { beforeDrain(0, {}); }
};

TEST_P(SensorHangUp, EndsTheLinkWithTheStatusOfTheStepItFellIn)
{
    const auto hangUp = [this] { EXPECT_TRUE(sensor.hangUpNow(20s)); };
    window.onStatus([&](const std::string& text) {
        if (text == GetParam().atStatus)
            hangUp();
    });
    if (GetParam().inDrain > 0)
        beforeDrain(GetParam().inDrain, hangUp);
    control.connectSensor(window);
    ASSERT_TRUE(window.waitForStatus(GetParam().statuses.back()));
    // That link has ended: "Connect Sensor" may start another at once.
    control.connectSensor(window);
    ASSERT_TRUE(window.waitForStatus("Failed to connect"));
    control.shutdown();
    EXPECT_EQ(window.statuses(), concat(GetParam().statuses, {"Connecting to Accelermeter...", "Failed to connect"}));
    EXPECT_EQ(window.commands(), GetParam().commands);
}

const Strings kUntilFastMode = {"Connecting to Accelermeter...", "Connected to Accelermeter.", "Failed to put ACC in fast mode"};
const Strings kUntilStart = {"Connecting to Accelermeter...", "Connected to Accelermeter.", "Accelermeter in fast mode now.",
                             "Reading accelermeter...", "Failed to start reading ACC"};

INSTANTIATE_TEST_SUITE_P(Cases, SensorHangUp, ::testing::Values(
    // Once the port is open, or after any set-up line went out: the fast-mode line fails.
    HangUpCase{"Connected to Accelermeter.", 0, kUntilFastMode, {}},
    HangUpCase{"", 1, kUntilFastMode, {}},
    HangUpCase{"", 4, kUntilFastMode, {}},
    // After the fast-mode line went out, or once reading is announced: the start byte fails.
    HangUpCase{"", 5, kUntilStart, {}},
    HangUpCase{"Reading accelermeter...", 0, kUntilStart, {}},
    // After the start byte went out: the first read fails, and a new link is asked for.
    HangUpCase{"", 6, concat(kConnected, {kReadFailure}), {kConnectSensorCommand}}));

TEST(SensorControl, DeviceThatCannotBeOpened)
{
    TempDirectory data;
    RecordingWindow window;
    SensorControl control(data.path(), data.path() + "/ttyUSB9");
    control.connectSensor(window);
    ASSERT_TRUE(window.waitForStatus("Failed to connect"));
    // That link ended: "Connect Sensor" tries again.
    control.connectSensor(window);
    ASSERT_TRUE(window.waitForStatus("Failed to connect", 2));
    control.shutdown();
    EXPECT_EQ(window.statuses(), (Strings{"Connecting to Accelermeter...", "Failed to connect",
                                          "Connecting to Accelermeter...", "Failed to connect"}));
    EXPECT_TRUE(window.commands().empty());
}

TEST(SensorControl, GestureCommandsWithoutASensor)
{
    TempDirectory data;
    SensorControl control(data.path(), data.path() + "/ttyUSB9");
    control.beginGestureCapture();
    auto outcome = control.endGestureCapture(true);
    EXPECT_EQ(outcome.number, -1) << "an empty capture records nothing";
    EXPECT_FALSE(outcome.saveFailed);
    control.beginGestureCapture();
    EXPECT_EQ(control.endGestureCapture(false).number, -1);
    EXPECT_EQ(control.endGestureCapture(false).number, -1) << "key-up without a capture";
}

}
