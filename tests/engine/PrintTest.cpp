/*
 * Checks the print helpers and Object3D::print on a test object: the OBJECT_3D header, the user
 * ID, animation track IDs, and MapUserObject parameters sorted by ID. printField is cut to
 * PRINT_LINE_SIZE, while printFieldWhole is not. OutputCapture takes stdout and stderr for each
 * check. Desktop builds print the text of each field line, other builds only its newline, so each
 * test carries both expectations under OMBRIX_M3G_DESKTOP.
 */
#include <gtest/gtest.h>

#include "OutputCapture.h"
#include "TestObjects.h"

#include "ombrix_m3g/MapUserObject.h"
#include "ombrix_m3g/Print.h"

#include <boost/make_shared.hpp>

#include <string>
#include <unistd.h>

using ombrix_m3g::MapUserObject;
using ombrix_test::OutputCapture;
using ombrix_test::TestObject;
using ombrix_test::TestTrack;

namespace {

// Copies the characters without a terminating zero, as the parameter values are stored.
std::vector<unsigned char> bytes(const std::string& text)
{
    return std::vector<unsigned char>(text.begin(), text.end());
}

// Printing must write nothing to stderr; only stdout is returned for comparison.
std::string printed(ombrix_m3g::Object3D& object)
{
    OutputCapture capture;
    object.print();
    EXPECT_EQ("", capture.err());
    return capture.out();
}

#ifndef OMBRIX_M3G_DESKTOP
// What the handset build writes for field lines.
std::string emptyLines(int n)
{
    // The count equals the number of field lines the desktop build would print for the same
    // object.
    return std::string(size_t(n), '\n');
}
#endif

// Written by both builds, unlike the field lines.
const std::string HEADER = "OBJECT_3D\n=========\n";

}

TEST(PrintTest, PrintLineWritesTextAndEndOfLineAndFlushes)
{
    OutputCapture capture;
    ombrix_m3g::printLine("abc");
    // Written straight to the descriptor: lands after the line only if the line was flushed.
    ASSERT_EQ(4, ::write(STDOUT_FILENO, "XYZ\n", 4));
    EXPECT_EQ("abc\nXYZ\n", capture.out());
    EXPECT_EQ("", capture.err());
}

// The user ID prints as unsigned, so -1 shows as 4294967295.
TEST(PrintTest, PlainObjectPrintsHeaderAndUserID)
{
    boost::shared_ptr<TestObject> object = TestObject::create();
    object->setUserID(-1);
#ifdef OMBRIX_M3G_DESKTOP
    EXPECT_EQ(HEADER + "UserID:                 4294967295\n", printed(*object));
#else
    EXPECT_EQ(HEADER + emptyLines(1), printed(*object));
#endif
}

// Parameters are inserted as 30, 4, 10 but must print as 4, 10, 30. Tracks print in the order they
// were added. The handset count of 8 is one user ID line, one track count, two track IDs, one
// parameter count and three parameters.
TEST(PrintTest, TracksAndParametersInAscendingIDOrder)
{
    boost::shared_ptr<TestObject> object = TestObject::create();
    object->setUserID(42);
    boost::shared_ptr<TestTrack> t1 = TestTrack::create();
    t1->setUserID(7);
    boost::shared_ptr<TestTrack> t2 = TestTrack::create();
    t2->setUserID(8);
    object->addAnimationTrack(t1);
    object->addAnimationTrack(t2);
    boost::shared_ptr<MapUserObject> user = boost::make_shared<MapUserObject>();
    user->parameters()[30] = bytes("zz");
    user->parameters()[4] = bytes("ab c");
    user->parameters()[10] = bytes("");
    object->setUserObject(user);

#ifdef OMBRIX_M3G_DESKTOP
    EXPECT_EQ(HEADER +
                  "UserID:                 42\n"
                  "NumberAnimationTracks: 2\n"
                  "\tAnimationTrackID[0]: 7\n"
                  "\tAnimationTrackID[1]: 8\n"
                  "NumUserParams:          3\n"
                  "ParameterID:    4,      Value: ab c\n"
                  "ParameterID:    10,      Value: \n"
                  "ParameterID:    30,      Value: zz\n",
              printed(*object));
#else
    EXPECT_EQ(HEADER + emptyLines(8), printed(*object));
#endif
}

TEST(PrintTest, ValueIsPrintedByItsLengthNotATerminator)
{
    boost::shared_ptr<TestObject> object = TestObject::create();
    boost::shared_ptr<MapUserObject> user = boost::make_shared<MapUserObject>();
    // Stored without a terminator; the bytes after it must not show.
    user->parameters()[1] = bytes("abcdef");
    // The 'd', 'e' and 'f' may still sit in the vector's storage, so a print that read up to a
    // zero byte could show them.
    user->parameters()[1].resize(3);
    object->setUserObject(user);
#ifdef OMBRIX_M3G_DESKTOP
    EXPECT_EQ(HEADER +
                  "UserID:                 0\n"
                  "NumUserParams:          1\n"
                  "ParameterID:    1,      Value: abc\n",
              printed(*object));
#else
    EXPECT_EQ(HEADER + emptyLines(3), printed(*object));
#endif
}

// Zero bytes inside a value must not end it: all four bytes of the first value and both of the
// second, the zero first, are printed.
TEST(PrintTest, ValueWithZeroBytesIsPrintedWhole)
{
    boost::shared_ptr<TestObject> object = TestObject::create();
    boost::shared_ptr<MapUserObject> user = boost::make_shared<MapUserObject>();
    user->parameters()[1] = {'a', 0, 'b', 0};
    user->parameters()[2] = {0, 'z'};
    object->setUserObject(user);
#ifdef OMBRIX_M3G_DESKTOP
    EXPECT_EQ(HEADER + "UserID:                 0\n"
                       "NumUserParams:          2\n"
                       "ParameterID:    1,      Value: " + std::string("a\0b\0", 4) + "\n"
                       "ParameterID:    2,      Value: " + std::string("\0z", 2) + "\n",
              printed(*object));
#else
    EXPECT_EQ(HEADER + emptyLines(4), printed(*object));
#endif
}

// A user object that is not a MapUserObject gives no NumUserParams line at all, not a count of 0.
TEST(PrintTest, UserObjectOfAnotherKindPrintsNoParameters)
{
    struct OtherUserObject : ombrix_m3g::UserObject {};
    boost::shared_ptr<TestObject> object = TestObject::create();
    object->setUserObject(boost::make_shared<OtherUserObject>());
#ifdef OMBRIX_M3G_DESKTOP
    EXPECT_EQ(HEADER + "UserID:                 0\n", printed(*object));
#else
    EXPECT_EQ(HEADER + emptyLines(1), printed(*object));
#endif
}

TEST(PrintTest, EmptyParameterMapPrintsCountOnly)
{
    boost::shared_ptr<TestObject> object = TestObject::create();
    object->setUserObject(boost::make_shared<MapUserObject>());
#ifdef OMBRIX_M3G_DESKTOP
    EXPECT_EQ(HEADER + "UserID:                 0\nNumUserParams:          0\n", printed(*object));
#else
    EXPECT_EQ(HEADER + emptyLines(2), printed(*object));
#endif
}

// The 300-byte value is cut so that the whole line is PRINT_LINE_SIZE - 1 characters. The prefix
// is 31 characters, so 85 - 1 - 31 = 53 'v's remain.
TEST(PrintTest, LongParameterValueIsCutToTheLineBuffer)
{
    boost::shared_ptr<TestObject> object = TestObject::create();
    boost::shared_ptr<MapUserObject> user = boost::make_shared<MapUserObject>();
    user->parameters()[1] = std::vector<unsigned char>(300, 'v');
    object->setUserObject(user);
#ifdef OMBRIX_M3G_DESKTOP
    const std::string prefix = "ParameterID:    1,      Value: ";
    const std::string line = prefix + std::string(size_t(ombrix_m3g::PRINT_LINE_SIZE - 1) - prefix.size(), 'v');
    EXPECT_EQ(HEADER + "UserID:                 0\nNumUserParams:          1\n" + line + "\n", printed(*object));
#else
    EXPECT_EQ(HEADER + emptyLines(3), printed(*object));
#endif
}

TEST(PrintTest, PrintFieldCutsAtTheBuffer)
{
    // One byte of the 85 goes to the terminator, so at most 84 characters are kept. Lengths 85 and
    // 1000 both come out as 84, while 83 and 84 are kept whole.
    ASSERT_EQ(85, ombrix_m3g::PRINT_LINE_SIZE);
    struct Case {
        size_t length;
        size_t kept;
    };
    for (const Case& c : {Case{0, 0}, Case{83, 83}, Case{84, 84}, Case{85, 84}, Case{1000, 84}}) {
        const std::string text(c.length, 'x');
        OutputCapture capture;
        ombrix_m3g::printField("%s", text.c_str());
#ifdef OMBRIX_M3G_DESKTOP
        EXPECT_EQ(std::string(c.kept, 'x') + "\n", capture.out()) << "length " << c.length;
#else
        EXPECT_EQ("\n", capture.out()) << "length " << c.length;
#endif
    }
}

// Arguments are formatted printf-style: %.2f of 1.5 gives 1.50, and the newline is added after the
// formatted text.
TEST(PrintTest, PrintFieldFormatsItsArguments)
{
    OutputCapture capture;
    ombrix_m3g::printField("Name:   %d %u %.2f %s", -3, 5u, 1.5, "end");
#ifdef OMBRIX_M3G_DESKTOP
    EXPECT_EQ("Name:   -3 5 1.50 end\n", capture.out());
#else
    EXPECT_EQ("\n", capture.out());
#endif
}

// printFieldWhole keeps the full 1000 characters plus the text after them. An empty format result
// still writes its newline, hence the second newline.
TEST(PrintTest, PrintFieldWholeKeepsLongLines)
{
    const std::string text(1000, 'w');
    OutputCapture capture;
    ombrix_m3g::printFieldWhole("Long: %s|", text.c_str());
    ombrix_m3g::printFieldWhole("%s", "");
#ifdef OMBRIX_M3G_DESKTOP
    EXPECT_EQ("Long: " + text + "|\n\n", capture.out());
#else
    EXPECT_EQ("\n\n", capture.out());
#endif
}
