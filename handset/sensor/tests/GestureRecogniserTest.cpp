/*
 * Tests GestureRecogniser against template files in a temporary directory. record trims a capture,
 * saves it as the next numbered gsx-N.txt and reports that number or a failed save. recognise
 * returns the index of the nearest loaded template. gestureStatusText turns an outcome into the
 * status line.
 */
#include "TempDirectory.h"

#include "handscene/GestureRecogniser.h"
#include "handscene/GestureTemplateFile.h"

#include <gtest/gtest.h>

using namespace handscene;
using handscene_test::TempDirectory;

namespace {

// Energy 100, below the active threshold of 140, so trimming cuts these samples.
constexpr GestureSample kIdle = {0, 0, 10};

// An idle lead-in and tail around a swing of the given shape.
GestureSamples gesture(int dx, int dy, int dz)
{
    // Early swing samples such as {3, 0, 10} (energy 109) are also idle for trimming; from {12, 0,
    // 10} (energy 244) on they count.
    GestureSamples s(4, kIdle);
    for (int i = 1; i <= 12; ++i)
        s.push_back({dx * i, dy * i, 10 + dz * i});
    s.insert(s.end(), 4, kIdle);
    return s;
}

TEST(GestureRecogniser, RecordsNumberedTemplatesOfTheTrimmedCapture)
{
    TempDirectory dir;
    GestureRecogniser recogniser(dir.path());
    auto outcome = recogniser.record({kIdle, {12, 0, 10}, kIdle, {0, 13, 10}, kIdle});
    EXPECT_EQ(outcome.number, 0);
    EXPECT_FALSE(outcome.saveFailed);
    // {12, 0, 10} and {0, 13, 10} have energies 244 and 269; the idle sample between them stays
    // and the outer ones are cut.
    EXPECT_EQ(dir.read("gsx-0.txt"), "12 0 10 \n0 0 10 \n0 13 10 \n");
    EXPECT_EQ(recogniser.record(gesture(3, 0, 0)).number, 1);
    // Nothing above the idle level is used whole.
    EXPECT_EQ(recogniser.record({kIdle}).number, 2);
    // An empty capture records nothing: the status keeps the previous number.
    outcome = recogniser.record({});
    EXPECT_EQ(outcome.number, 2);
    EXPECT_FALSE(outcome.saveFailed);
    recogniser.restartRecording();
    // After restartRecording numbering starts again at 0 and the save overwrites gsx-0.txt.
    EXPECT_EQ(recogniser.record({{20, 0, 0}}).number, 0);
    EXPECT_EQ(dir.read("gsx-0.txt"), "20 0 0 \n");
}

TEST(GestureRecogniser, FailedSaveIsReportedAndItsNumberTriedAgain)
{
    TempDirectory dir;
    // The save directory does not exist, so the save fails and the outcome number is -1.
    GestureRecogniser recogniser(dir.path() + "/missing");
    auto outcome = recogniser.record(gesture(3, 0, 0));
    EXPECT_TRUE(outcome.saveFailed);
    EXPECT_EQ(outcome.number, -1);
    // The failed text names number + 1, so -1 reports #0, the number that was attempted.
    EXPECT_EQ(gestureStatusText(true, outcome), "Failed to save Gesture #0");
    outcome = recogniser.record(gesture(3, 0, 0));
    EXPECT_EQ(outcome.number, -1);
}

TEST(GestureRecogniser, RecognisesAgainstTheFourTemplates)
{
    TempDirectory dir;
    GestureRecogniser recorder(dir.path());
    const GestureSamples shapes[] = {gesture(3, 0, 0), gesture(-3, 0, 0), gesture(0, 3, 0), gesture(0, 0, 3)};
    for (const GestureSamples& shape : shapes)
        recorder.record(shape);
    // A fresh recogniser over the same directory is used, so the four recorded files are what it
    // matches against.
    GestureRecogniser recogniser(dir.path());
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(recogniser.recognise(shapes[t]), t);
    EXPECT_EQ(recogniser.recognise({}), -1);
}

TEST(GestureRecogniser, MissingOrEmptyTemplatesTakeNoPart)
{
    TempDirectory dir;
    // An empty file and an unparsable one hold no samples, leaving only gsx-3; its index 3 is
    // returned even though gsx-0 is absent.
    dir.write("gsx-1.txt", "");
    dir.write("gsx-2.txt", "not a template\n");
    ASSERT_TRUE(saveGestureTemplate(dir.path() + "/gsx-3.txt", gesture(0, 3, 0)));
    GestureRecogniser recogniser(dir.path());
    EXPECT_EQ(recogniser.recognise(gesture(3, 0, 0)), 3);

    TempDirectory none;
    GestureRecogniser alone(none.path());
    EXPECT_EQ(alone.recognise(gesture(3, 0, 0)), -1);
}

TEST(GestureRecogniser, StatusTexts)
{
    const struct {
        bool recordMode;
        int number;
        bool saveFailed;
        bool captureFull;
        const char* text;
    } cases[] = {
        {true, 2, false, false, "Gesture Recorded as #2"},
        {false, 2, false, false, "Gesture Recognized as #2"},
        {false, -1, false, false, "Gesture Recognized as #-1"},
        {true, -1, false, false, "Gesture Recorded as #-1"},
        {true, 0, true, false, "Failed to save Gesture #1"},
        // A capture that ran past its buffer was used as far as the buffer went.
        {true, 2, false, true, "Gesture Recorded as #2 (capture full)"},
        {false, 3, false, true, "Gesture Recognized as #3 (capture full)"},
        {true, 0, true, true, "Failed to save Gesture #1 (capture full)"},
    };
    // The verb follows the mode, a failed save names number + 1, and a full capture appends "
    // (capture full)".
    for (const auto& c : cases) {
        SensorCommands::GestureOutcome outcome;
        outcome.number = c.number;
        outcome.saveFailed = c.saveFailed;
        outcome.captureFull = c.captureFull;
        EXPECT_EQ(gestureStatusText(c.recordMode, outcome), c.text);
    }
}

}
