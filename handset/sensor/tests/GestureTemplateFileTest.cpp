#include "TempDirectory.h"

#include "handscene/GestureTemplateFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace handscene;
using handscene_test::TempDirectory;

namespace {

std::string lines(int count, const std::string& line)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += line;
    return text;
}

TEST(GestureTemplateFile, NamedAfterItsNumberInTheDataDirectory)
{
    EXPECT_EQ(gestureTemplatePath("/data/handscene", 3), "/data/handscene/gsx-3.txt");
}

TEST(GestureTemplateFile, SavesOneLinePerSampleEachValueFollowedByASpace)
{
    TempDirectory dir;
    const GestureSamples samples = {{1, -2, 3}, {-49, 0, 49}};
    ASSERT_TRUE(saveGestureTemplate(dir.path() + "/gsx-0.txt", samples));
    EXPECT_EQ(dir.read("gsx-0.txt"), "1 -2 3 \n-49 0 49 \n");
    EXPECT_EQ(loadGestureTemplate(dir.path() + "/gsx-0.txt"), samples);
    // Saving again truncates.
    ASSERT_TRUE(saveGestureTemplate(dir.path() + "/gsx-0.txt", {{7, 8, 9}}));
    EXPECT_EQ(dir.read("gsx-0.txt"), "7 8 9 \n");
}

// The names in the folder, sorted.
std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(d))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.push_back(entry->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A save over a recorded template that fails after some bytes (a full disk; here a file-size
// limit, in a child process) leaves the old template byte for byte, and no other file.
TEST(GestureTemplateFile, AFailedSaveLeavesTheOldTemplateWhole)
{
    TempDirectory dir;
    const std::string old = lines(149, "12 -7 30 \n");
    const std::string path = dir.write("gsx-0.txt", old);
    const GestureSamples samples(300, GestureSample{100, -100, 100});
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{512, 512};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(saveGestureTemplate(path, samples) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save reported success";
    EXPECT_EQ(dir.read("gsx-0.txt"), old);
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"gsx-0.txt"});
}

// A template name that is a link to a file elsewhere: the save replaces the link with the
// template and leaves the file behind it alone.
TEST(GestureTemplateFile, ASaveReplacesALinkAndNeverWritesThroughIt)
{
    TempDirectory data;
    TempDirectory elsewhere;
    const std::string outside = elsewhere.write("notes.txt", "the user's notes\n");
    const std::string path = data.path() + "/gsx-0.txt";
    ASSERT_EQ(symlink(outside.c_str(), path.c_str()), 0);
    ASSERT_TRUE(saveGestureTemplate(path, {{1, 2, 3}}));
    EXPECT_EQ(elsewhere.read("notes.txt"), "the user's notes\n");
    struct stat info;
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode)) << "the link was replaced";
    EXPECT_EQ(data.read("gsx-0.txt"), "1 2 3 \n");
}

TEST(GestureTemplateFile, SaveIntoAMissingDirectoryFails)
{
    TempDirectory dir;
    EXPECT_FALSE(saveGestureTemplate(dir.path() + "/missing/gsx-0.txt", {{1, 2, 3}}));
}

TEST(GestureTemplateFile, MissingFileHasNoSamples)
{
    TempDirectory dir;
    EXPECT_TRUE(loadGestureTemplate(dir.path() + "/gsx-0.txt").empty());
    EXPECT_TRUE(loadGestureTemplate(dir.path()).empty()) << "a directory is no template";
}

// Runs `call` on a thread of its own and waits a bounded time for it. A call that hangs in
// opening the named FIFO fails the test and is then released: opening both of the FIFO's ends
// at once stands in for the missing partner, and closing them again ends its read or write.
template <class Result>
Result notHangingOn(const std::string& fifo, std::function<Result()> call)
{
    std::packaged_task<Result()> task(std::move(call));
    std::future<Result> result = task.get_future();
    std::thread runner(std::move(task));
    if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "hangs on " << fifo;
        const int partner = open(fifo.c_str(), O_RDWR);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        close(partner);
    }
    runner.join();
    return result.get();
}

// A FIFO is never a template, loaded or saved; a link at a template's name is read through, and
// a save replaces it with the template, leaving what it pointed at alone.
TEST(GestureTemplateFile, OnlyRegularFilesAreTemplates)
{
    TempDirectory dir;
    const std::string fifo = dir.path() + "/gsx-0.txt";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_TRUE(notHangingOn<GestureSamples>(fifo, [&] { return loadGestureTemplate(fifo); }).empty());
    EXPECT_FALSE(notHangingOn<bool>(fifo, [&] { return saveGestureTemplate(fifo, {{1, 2, 3}}); }))
        << "nothing was kept";
    const std::string device = dir.path() + "/gsx-1.txt";
    ASSERT_EQ(symlink("/dev/null", device.c_str()), 0);
    EXPECT_TRUE(notHangingOn<GestureSamples>(device, [&] { return loadGestureTemplate(device); }).empty());
    EXPECT_TRUE(saveGestureTemplate(device, {{1, 2, 3}}));
    EXPECT_EQ(dir.read("gsx-1.txt"), "1 2 3 \n");

    const std::string target = dir.write("target.txt", "1 -2 3 \n");
    const std::string link = dir.path() + "/gsx-2.txt";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    EXPECT_EQ(loadGestureTemplate(link), (GestureSamples{{1, -2, 3}}));
    ASSERT_TRUE(saveGestureTemplate(link, {{4, 5, 6}}));
    EXPECT_EQ(dir.read("gsx-2.txt"), "4 5 6 \n");
    EXPECT_EQ(dir.read("target.txt"), "1 -2 3 \n");
}

struct ParseCase {
    std::string name;
    std::string content;
    size_t samples;
};

class TemplateParsing : public ::testing::TestWithParam<ParseCase> {};

TEST_P(TemplateParsing, StopsAtTheFirstLineThatIsNotThreeIntegers)
{
    TempDirectory dir;
    const ParseCase& c = GetParam();
    const GestureSamples samples = loadGestureTemplate(dir.write("gsx-0.txt", c.content));
    ASSERT_EQ(samples.size(), c.samples);
    if (!samples.empty()) {
        EXPECT_EQ(samples.front(), (GestureSample{1, -2, 3}));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TemplateParsing, ::testing::Values(
    ParseCase{"TenLinesWithLineEnd", lines(10, "1 -2 3 \n"), 10},
    // A last line without its line end still holds a whole sample.
    ParseCase{"LastLineWithoutLineEnd", lines(9, "1 -2 3 \n") + "1 -2 3", 10},
    ParseCase{"CarriageReturnLineEnds", lines(10, "1 -2 3 \r\n"), 10},
    ParseCase{"BlanksAndTabs", "  1\t-2   3\t\n", 1},
    ParseCase{"Empty", "", 0},
    ParseCase{"AtMostThreeHundred", lines(301, "1 -2 3 \n"), 300},
    ParseCase{"TwoValues", "1 -2 3 \n4 5\n7 8 9 \n", 1},
    ParseCase{"FourValues", "1 -2 3 \n4 5 6 7\n", 1},
    ParseCase{"NotANumber", "1 -2 3 \n4 x 6\n", 1},
    ParseCase{"TrailingGarbage", "1 -2 3 \n4 5 6x\n", 1},
    ParseCase{"PlusSign", "+1 -2 3\n", 0},
    ParseCase{"BlankLineStops", "1 -2 3 \n\n1 -2 3 \n", 1},
    ParseCase{"BeyondSixteenBits", "1 -2 3 \n40000 0 0\n", 1},
    ParseCase{"BeyondInt", "1 -2 3 \n99999999999999999999 0 0\n", 1},
    ParseCase{"LongLine", "1 -2 3 \n" + std::string(1 << 20, '7') + "\n1 -2 3 \n", 1},
    ParseCase{"NulBytes", std::string("1 -2 3 \n\0\0\0\n", 12), 1},
    ParseCase{"Binary", "\x7e\x7d\xff\x01\n", 0}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return info.param.name; });

}
