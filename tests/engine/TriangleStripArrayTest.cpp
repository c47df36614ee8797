/*
 * Exercises TriangleStripArray in its two forms: implicit strips, numbered on from a first vertex,
 * and explicit strips, read from an index list. Each form is built through the create factories,
 * setIndices or the loader, then read back as a flat triangle list with strip counts, starts,
 * lengths and the largest index. A strip of n vertices gives n − 2 triangles, and every second
 * triangle has its first two vertices swapped. Failure cases fix the exception type, its message
 * and the order in which the checks fire, while Snapshot lets copies and failed calls be compared
 * with an earlier state.
 */
#include "ExactThrow.h"
#include "FakeJni.h"
#include "LoadFixture.h"
#include "ObjectEncoders.h"
#include "OutputCapture.h"
#include "ombrix_m3g/JavaPeer.h"
#include "ombrix_m3g/TriangleStripArray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <string>
#include <vector>

using ombrix_m3g::IndexBuffer;
using ombrix_m3g::TriangleStripArray;
using ombrix_test::loadObjects;
using ombrix_writer::TriangleStripArrayFields;
using ombrix_writer::triangleStripArrayRecord;
using Ints = std::vector<int>;

namespace {

// Expected what() texts, handed to EXPECT_THROW_EXACT with the exception type; the runs of two and
// three spaces are part of each text.
const char* const NEGATIVE_FIRST = "TriangleStripArray constructor.   firstIndex has a negative value -- invalid array index";
const char* const NO_INDICES = "TriangleStripArray constructor.  Null or empty indices array passed in";
const char* const NO_LENGTHS = "TriangleStripArray constructor.  Null stripLengths array passed in";
const char* const EMPTY_LENGTHS = "TriangleStripArray constructor.  stripLengths array is empty (length = 0)";
const char* const SHORT_STRIP = "TriangleStripArray constructor.   strip length less than 3 elements -- can't make a triangle";
const char* const OUT_OF_BOUNDS = "TriangleStripArray constructor.   indices array out of bounds error";
const char* const TOO_LARGE = "TriangleStripArray constructor.   index greater than 65535 -- exceeds 16 bit capacity";
const char* const NEGATIVE_INDEX = "TriangleStripArray constructor.   index having negative value -- invalid array index";
const char* const NULL_OUTPUT = "TriangleStripArray.getIndices() -- indices array argument  is null";
const char* const INVALID_ENCODING = "m3g.TriangleStripArray.load() --  invalid encoding";

// Valid indices lie in 0..65535, so a -7 still left in a slot proves getIndices never wrote there.
const int SENTINEL = -7;

// Passes the vector's size as the int strip count the factory takes; the implicit form has no
// index list at all.
boost::shared_ptr<TriangleStripArray> implicitStrips(int first, const Ints& lengths)
{
    return TriangleStripArray::create(first, lengths.data(), int(lengths.size()));
}

// Both counts are narrowed to int; the index list is consumed through the strip lengths, so
// indices past the last strip's need are allowed.
boost::shared_ptr<TriangleStripArray> explicitStrips(const Ints& indices, const Ints& lengths)
{
    return TriangleStripArray::create(indices.data(), int(indices.size()), lengths.data(), int(lengths.size()));
}

// The triangle indices, written into a buffer with room to spare: getIndices must write exactly
// getIndexCount entries, never more.
Ints indicesOf(const IndexBuffer& strips)
{
    const int count = strips.getIndexCount();
    EXPECT_GE(count, 0);
    // Clamping at 0 keeps a negative count, already reported by EXPECT_GE, from becoming a huge
    // size_t; the 8 extra slots start out as SENTINEL.
    Ints buffer(size_t(std::max(count, 0)) + 8, SENTINEL);
    strips.getIndices(buffer.data());
    // Any slot from count onwards that has lost its SENTINEL was written by getIndices.
    for (size_t i = size_t(std::max(count, 0)); i < buffer.size(); ++i)
        EXPECT_EQ(buffer[i], SENTINEL) << "written past the index count at " << i;
    // Drops the spare slots so the result compares equal to an expected list of exactly count
    // entries.
    buffer.resize(size_t(std::max(count, 0)));
    return buffer;
}

// What a TriangleStripArray holds, for comparing copies and checking that failures change nothing.
struct Snapshot {
    bool isExplicit;
    int firstIndex;
    Ints lengths;
    Ints indices;
    // -1 when the strips hold no triangle, as the empty and all-short cases show.
    int maxIndex;
    bool operator==(const Snapshot& o) const
    {
        return isExplicit == o.isExplicit && firstIndex == o.firstIndex && lengths == o.lengths &&
               indices == o.indices && maxIndex == o.maxIndex;
    }
};

Snapshot snapshotOf(const IndexBuffer& strips)
{
    // Braced initialization follows member order, so lengths starts empty and is filled below;
    // indices come through indicesOf, so taking a snapshot also checks for writes past the count.
    Snapshot s{strips.isExplicit(), strips.getFirstIndex(), {}, indicesOf(strips), strips.getMaxIndex()};
    for (int i = 0; i < strips.getStripCount(); ++i)
        s.lengths.push_back(strips.getStripLength(i));
    return s;
}

// The record is expected to load as a second object, at index 1; on any other count, or if that
// object is not a TriangleStripArray, a null pointer comes back and the caller's ASSERT_TRUE stops
// the case.
boost::shared_ptr<TriangleStripArray> loadOne(const TriangleStripArrayFields& fields)
{
    const auto result = loadObjects({triangleStripArrayRecord(fields)});
    EXPECT_EQ(result.objects.size(), 2u);
    return result.objects.size() == 2 ? boost::dynamic_pointer_cast<TriangleStripArray>(result.objects[1])
                                      : boost::shared_ptr<TriangleStripArray>();
}

// The output is read while capture is still alive, before it goes out of scope at the return.
std::string printed(TriangleStripArray& strips)
{
    ombrix_test::OutputCapture capture;
    strips.print();
    return capture.out();
}

} // namespace

TEST(TriangleStripArray, ImplicitStripsRunOnFromTheFirstIndex)
{
    // Strips shorter than 3 make no triangle but still move the next strip's start.
    struct Case {
        int first;
        Ints lengths;
        Ints starts;
        Ints indices;
        int maxIndex;
    } cases[] = {
        {0, {4}, {0}, {0, 1, 2, 2, 1, 3}, 3},
        {5, {3, 4}, {5, 8}, {5, 6, 7, 8, 9, 10, 10, 9, 11}, 11},
        {0, {0, 1, 2, 3}, {0, 0, 1, 3}, {3, 4, 5}, 5},
        {7, {2, 3, 1, 4, 0}, {7, 9, 12, 13, 17}, {9, 10, 11, 13, 14, 15, 15, 14, 16}, 16},
        {0, {5}, {0}, {0, 1, 2, 2, 1, 3, 2, 3, 4}, 4},
        {3, {0}, {3}, {}, -1},
        {0, {2, 1, 0, 2}, {0, 2, 3, 3}, {}, -1},
        {65533, {3}, {65533}, {65533, 65534, 65535}, 65535},
    };
    // Worked case first 7, lengths {2, 3, 1, 4, 0}: starts run 7, 9, 12, 13, 17; the strips of 2,
    // 1 and 0 add nothing, the 3 at 9 gives 9 10 11, and the 4 at 13 gives 13 14 15 then the
    // swapped 15 14 16, so the largest index is 16.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "first " << c.first << ", " << c.lengths.size() << " strips");
        auto strips = implicitStrips(c.first, c.lengths);
        EXPECT_FALSE(strips->isExplicit());
        EXPECT_EQ(strips->getFirstIndex(), c.first);
        // ASSERT rather than EXPECT, so the loop below never indexes past c.lengths or c.starts
        // when the counts differ.
        ASSERT_EQ(strips->getStripCount(), int(c.lengths.size()));
        for (int s = 0; s < strips->getStripCount(); ++s) {
            EXPECT_EQ(strips->getStripLength(s), c.lengths[size_t(s)]);
            EXPECT_EQ(strips->getStripStart(s), c.starts[size_t(s)]);
        }
        EXPECT_EQ(strips->getIndexCount(), int(c.indices.size()));
        EXPECT_EQ(indicesOf(*strips), c.indices);
        EXPECT_EQ(strips->getMaxIndex(), c.maxIndex);
    }
}

TEST(TriangleStripArray, ImplicitStripsUpToTheLastSixteenBitIndex)
{
    // A strip from 0 of 65536 vertices ends exactly on 65535.
    auto whole = implicitStrips(0, {65536});
    // 65536 vertices make 65534 triangles, 3 indices each.
    EXPECT_EQ(whole->getIndexCount(), 65534 * 3);
    EXPECT_EQ(whole->getMaxIndex(), 65535);
    const Ints indices = indicesOf(*whole);
    // The last triangle is number 65533, which is odd, so its first two vertices swap: 65534,
    // 65533, 65535.
    EXPECT_EQ(Ints(indices.end() - 3, indices.end()), (Ints{65534, 65533, 65535}));
}

TEST(TriangleStripArray, ImplicitStripsThatCannotBeIndexedFail)
{
    // In the implicit form only a negative length fails, as SHORT_STRIP; lengths 0 to 2 are
    // accepted, as the first test shows. A strip whose last vertex would pass 65535 fails as
    // TOO_LARGE even if it makes no triangle: first 65535 with length 2 would reach 65536, and {3,
    // 65534} from 0 puts the second strip's end at 65536.
    struct Case {
        int first;
        Ints lengths;
        bool outOfRange; // else invalid_argument
        const char* message;
    } cases[] = {
        {-1, {3}, true, NEGATIVE_FIRST},
        {INT_MIN, {3}, true, NEGATIVE_FIRST},
        {0, {3, -1}, false, SHORT_STRIP},
        {0, {INT_MIN}, false, SHORT_STRIP},
        {65534, {3}, true, TOO_LARGE},
        {65535, {2}, true, TOO_LARGE},
        {0, {65537}, true, TOO_LARGE},
        {0, {3, 65534}, true, TOO_LARGE},
        // Sums beyond int must be refused, not wrapped round to a small start.
        {INT_MAX, {3}, true, TOO_LARGE},
        {INT_MAX - 1, {2}, true, TOO_LARGE},
        {0, {INT_MAX, INT_MAX, 3}, true, TOO_LARGE},
        {10, {INT_MAX}, true, TOO_LARGE},
    };
    for (const Case& c : cases) {
        // Every case has at least one length, so lengths[0] is always there.
        SCOPED_TRACE(::testing::Message() << "first " << c.first << ", first length " << c.lengths[0]);
        if (c.outOfRange)
            EXPECT_THROW_EXACT(implicitStrips(c.first, c.lengths), std::out_of_range, c.message);
        else
            EXPECT_THROW_EXACT(implicitStrips(c.first, c.lengths), std::invalid_argument, c.message);
    }
}

TEST(TriangleStripArray, ExplicitStripsKeepTheWindingOfTheirFirstTriangle)
{
    struct Case {
        Ints indices;
        Ints lengths;
        Ints expected;
        int maxIndex;
    } cases[] = {
        {{10, 11, 12, 13, 14}, {5}, {10, 11, 12, 12, 11, 13, 12, 13, 14}, 14},
        {{0, 1, 2, 3, 4, 5, 6}, {3, 4}, {0, 1, 2, 3, 4, 5, 5, 4, 6}, 6},
        // Indices past the last strip's need are ignored.
        {{1, 2, 3, 99, 98}, {3}, {1, 2, 3}, 3},
        {{65535, 0, 65535}, {3}, {65535, 0, 65535}, 65535},
        {{9, 3, 7, 3}, {4}, {9, 3, 7, 7, 3, 3}, 9},
    };
    // Case {9, 3, 7, 3}: triangles 9 3 7 and, swapped, 7 3 3; degenerate triangles are kept and
    // the largest index is 9. Extra indices such as 99 and 98 count toward neither the list nor
    // the maximum.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "first index " << c.indices[0]);
        auto strips = explicitStrips(c.indices, c.lengths);
        EXPECT_TRUE(strips->isExplicit());
        EXPECT_EQ(strips->getFirstIndex(), -1); // only the implicit form sets it
        ASSERT_EQ(strips->getStripCount(), int(c.lengths.size()));
        // k runs through c.indices across all strips, so strip s must hold the next lengths[s]
        // inputs in order.
        size_t k = 0;
        for (int s = 0; s < strips->getStripCount(); ++s) {
            // Each strip's stored list is uint16_t, which holds 65535 but not 65536.
            const std::vector<uint16_t>& list = strips->getStripIndices(s);
            ASSERT_EQ(list.size(), size_t(c.lengths[size_t(s)]));
            for (uint16_t v : list)
                EXPECT_EQ(int(v), c.indices[k++]);
        }
        EXPECT_EQ(strips->getIndexCount(), int(c.expected.size()));
        EXPECT_EQ(indicesOf(*strips), c.expected);
        EXPECT_EQ(strips->getMaxIndex(), c.maxIndex);
    }
}

TEST(TriangleStripArray, ExplicitStripsThatCannotBeIndexedFail)
{
    // Order shown by the cases: a short or negative length is reported before the index list runs
    // out ({0, 1} with {2}), an index value is checked as soon as it is reached ({0, 70000} with
    // {3} is TOO_LARGE), and a missing index gives OUT_OF_BOUNDS. Bad values are out_of_range; bad
    // lengths and missing indices are invalid_argument.
    struct Case {
        const char* what;
        Ints indices;
        Ints lengths;
        bool outOfRange; // else invalid_argument
        const char* message;
    } cases[] = {
        {"length 2", {0, 1, 2}, {2}, false, SHORT_STRIP},
        {"length 2 after a good strip", {0, 1, 2, 3, 4}, {3, 2}, false, SHORT_STRIP},
        {"length 0", {0, 1, 2}, {0}, false, SHORT_STRIP},
        {"negative length", {0, 1, 2}, {-3}, false, SHORT_STRIP},
        {"short strip before running out", {0, 1}, {2}, false, SHORT_STRIP},
        {"index 65536", {0, 1, 65536}, {3}, true, TOO_LARGE},
        {"index INT_MAX", {INT_MAX, 1, 2}, {3}, true, TOO_LARGE},
        {"index -1", {0, -1, 2}, {3}, true, NEGATIVE_INDEX},
        {"index INT_MIN", {0, 1, INT_MIN}, {3}, true, NEGATIVE_INDEX},
        {"lengths need more indices", {0, 1, 2, 3}, {3, 3}, false, OUT_OF_BOUNDS},
        {"one index short", {0, 1, 2, 3}, {5}, false, OUT_OF_BOUNDS},
        {"huge length", {0, 1, 2}, {INT_MAX}, false, OUT_OF_BOUNDS},
        // Running out is found before the value of the missing index could be.
        {"bad index after the end", {0, 1}, {3}, false, OUT_OF_BOUNDS},
        {"bad value before running out", {0, 70000}, {3}, true, TOO_LARGE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.outOfRange)
            EXPECT_THROW_EXACT(explicitStrips(c.indices, c.lengths), std::out_of_range, c.message);
        else
            EXPECT_THROW_EXACT(explicitStrips(c.indices, c.lengths), std::invalid_argument, c.message);
    }
    // A negative index count is no room at all.
    const Ints indices = {0, 1, 2};
    const int three = 3;
    // The pointer is valid, so this reaches the bounds check instead of NO_INDICES, unlike the
    // count of 0 in the next test.
    EXPECT_THROW_EXACT(TriangleStripArray::create(indices.data(), -1, &three, 1), std::invalid_argument, OUT_OF_BOUNDS);
}

TEST(TriangleStripArray, FactoryArgumentChecksAndTheirOrder)
{
    const Ints indices = {0, 1, 2};
    const int three = 3;
    // A null lengths pointer is reported before its count is looked at, and any count below 1 is
    // EMPTY_LENGTHS, -1 included.
    EXPECT_THROW_EXACT(TriangleStripArray::create(0, nullptr, 1), std::invalid_argument, NO_LENGTHS);
    EXPECT_THROW_EXACT(TriangleStripArray::create(0, &three, 0), std::invalid_argument, EMPTY_LENGTHS);
    EXPECT_THROW_EXACT(TriangleStripArray::create(0, &three, -1), std::invalid_argument, EMPTY_LENGTHS);
    EXPECT_THROW_EXACT(TriangleStripArray::create(indices.data(), 3, nullptr, 1), std::invalid_argument, NO_LENGTHS);
    EXPECT_THROW_EXACT(TriangleStripArray::create(indices.data(), 3, &three, 0), std::invalid_argument, EMPTY_LENGTHS);
    // In the explicit factory a null index list, or one of count 0, is NO_INDICES.
    EXPECT_THROW_EXACT(TriangleStripArray::create(nullptr, 3, &three, 1), std::invalid_argument, NO_INDICES);
    EXPECT_THROW_EXACT(TriangleStripArray::create(indices.data(), 0, &three, 1), std::invalid_argument, NO_INDICES);
    // The factories' own checks come before those of the strip data.
    EXPECT_THROW_EXACT(TriangleStripArray::create(-1, nullptr, 0), std::out_of_range, NEGATIVE_FIRST);
    // Both arrays missing gives NO_INDICES, so the index list is checked before the lengths; a
    // negative first index likewise comes before the missing lengths.
    EXPECT_THROW_EXACT(TriangleStripArray::create(nullptr, 0, nullptr, 0), std::invalid_argument, NO_INDICES);
}

TEST(TriangleStripArray, EmptyArrayHasNoStrips)
{
    // The argument-less factory holds neither form's data: not explicit, first and largest index
    // both -1, and nothing to write.
    auto strips = TriangleStripArray::create();
    EXPECT_FALSE(strips->isExplicit());
    EXPECT_EQ(strips->getFirstIndex(), -1);
    EXPECT_EQ(strips->getStripCount(), 0);
    EXPECT_EQ(strips->getIndexCount(), 0);
    EXPECT_EQ(strips->getMaxIndex(), -1);
    EXPECT_EQ(indicesOf(*strips), Ints());
}

TEST(TriangleStripArray, GetIndicesRefusesANullArray)
{
    const boost::shared_ptr<TriangleStripArray> arrays[] = {implicitStrips(0, {4}), explicitStrips({10, 11, 12}, {3}),
                                                            TriangleStripArray::create()};
    // Null is refused for every form, even the empty one whose index count is 0 and so would need
    // no room.
    for (const auto& strips : arrays)
        EXPECT_THROW_EXACT(strips->getIndices(nullptr), std::invalid_argument, NULL_OUTPUT);
}

TEST(TriangleStripArray, FailedSetIndicesKeepsTheStripsItHad)
{
    auto strips = implicitStrips(5, {4, 3});
    const Snapshot before = snapshotOf(*strips);
    const Ints goodThenBad = {0, 1, 2, 3, 4, 65536};
    const Ints lengths = {3, 3};
    const Ints tooFew = {0, 1, 2};
    const Ints shortStrip = {3, 1};
    const Ints negativeStrip = {3, -1};
    // The first strip of goodThenBad is valid and the second holds 65536; the unchanged snapshot
    // shows nothing of the first strip was kept.
    EXPECT_THROW_EXACT(strips->setIndices(0, goodThenBad.data(), 6, lengths.data(), 2), std::out_of_range, TOO_LARGE);
    EXPECT_TRUE(snapshotOf(*strips) == before);
    EXPECT_THROW_EXACT(strips->setIndices(0, tooFew.data(), 3, lengths.data(), 2), std::invalid_argument, OUT_OF_BOUNDS);
    EXPECT_TRUE(snapshotOf(*strips) == before);
    EXPECT_THROW_EXACT(strips->setIndices(0, tooFew.data(), 3, nullptr, 2), std::invalid_argument, NO_LENGTHS);
    EXPECT_TRUE(snapshotOf(*strips) == before);
    // A null index list selects the implicit form, so the first index is checked: -4 is negative,
    // and 65535 with a strip of 3 would reach 65537.
    EXPECT_THROW_EXACT(strips->setIndices(-4, nullptr, 0, lengths.data(), 2), std::out_of_range, NEGATIVE_FIRST);
    EXPECT_TRUE(snapshotOf(*strips) == before);
    EXPECT_THROW_EXACT(strips->setIndices(65535, nullptr, 0, lengths.data(), 2), std::out_of_range, TOO_LARGE);
    EXPECT_TRUE(snapshotOf(*strips) == before);
    EXPECT_THROW_EXACT(strips->setIndices(0, nullptr, 0, lengths.data(), 0), std::invalid_argument, EMPTY_LENGTHS);
    EXPECT_TRUE(snapshotOf(*strips) == before);

    auto explicitOnes = explicitStrips({4, 5, 6, 7}, {4});
    const Snapshot explicitBefore = snapshotOf(*explicitOnes);
    // This call takes the implicit path on an explicit array and fails on the negative second
    // length.
    EXPECT_THROW_EXACT(explicitOnes->setIndices(2, nullptr, 0, negativeStrip.data(), 2), std::invalid_argument,
                       SHORT_STRIP);
    EXPECT_TRUE(snapshotOf(*explicitOnes) == explicitBefore);
    // Length 1 is refused before the missing fourth index is noticed.
    EXPECT_THROW_EXACT(explicitOnes->setIndices(0, tooFew.data(), 3, shortStrip.data(), 2), std::invalid_argument,
                       SHORT_STRIP);
    EXPECT_TRUE(snapshotOf(*explicitOnes) == explicitBefore);
}

TEST(TriangleStripArray, SetIndicesReplacesOneFormByTheOther)
{
    auto strips = implicitStrips(5, {3});
    const Ints indices = {20, 21, 22, 23};
    const int four = 4;
    // With an index list given, the call switches the array to the explicit form.
    strips->setIndices(0, indices.data(), 4, &four, 1);
    EXPECT_TRUE(strips->isExplicit());
    EXPECT_EQ(strips->getFirstIndex(), 5); // the explicit form leaves it alone
    EXPECT_EQ(indicesOf(*strips), (Ints{20, 21, 22, 22, 21, 23}));
    EXPECT_EQ(strips->getMaxIndex(), 23);

    const Ints lengths = {3, 3};
    // Null indices switch it back; strip 1 starts at 1 + 3 = 4.
    strips->setIndices(1, nullptr, 0, lengths.data(), 2);
    EXPECT_FALSE(strips->isExplicit());
    EXPECT_EQ(strips->getFirstIndex(), 1);
    EXPECT_EQ(strips->getStripStart(1), 4);
    EXPECT_EQ(indicesOf(*strips), (Ints{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(strips->getMaxIndex(), 6);
}

TEST(TriangleStripArray, DuplicateIsADeepCopy)
{
    const boost::shared_ptr<TriangleStripArray> originals[] = {
        explicitStrips({10, 11, 12, 13, 14, 7, 8, 9}, {5, 3}),
        implicitStrips(6, {4, 1, 3}),
        TriangleStripArray::create(),
    };
    for (const auto& original : originals) {
        // Strip counts 2, 3 and 0 tell the three originals apart in the trace.
        SCOPED_TRACE(original->getStripCount());
        original->setUserID(9);
        const Snapshot before = snapshotOf(*original);
        // duplicate returns a base pointer; the cast checks the copy is really a
        // TriangleStripArray.
        auto copy = boost::dynamic_pointer_cast<TriangleStripArray>(original->duplicate());
        ASSERT_TRUE(copy);
        EXPECT_NE(copy, original);
        EXPECT_EQ(copy->getUserID(), 9);
        EXPECT_TRUE(snapshotOf(*copy) == before);
        for (int s = 0; s < copy->getStripCount(); ++s) {
            // Explicit copies must own their index storage, so the data pointers differ; implicit
            // strips are compared by their starts.
            if (copy->isExplicit())
                EXPECT_NE(copy->getStripIndices(s).data(), original->getStripIndices(s).data());
            else
                EXPECT_EQ(copy->getStripStart(s), original->getStripStart(s));
        }
        // Changing the original afterwards leaves the copy as it was.
        const Ints other = {1, 2, 3};
        const int three = 3;
        // Turns each original into a different explicit array; the copy's snapshot must not move.
        original->setIndices(0, other.data(), 3, &three, 1);
        EXPECT_TRUE(snapshotOf(*copy) == before);
    }
}

TEST(TriangleStripArray, LoadReadsEachEncoding)
{
    struct Case {
        uint8_t encoding;
        uint32_t start;
        std::vector<uint32_t> indices;
        std::vector<uint32_t> lengths;
        bool isExplicit;
        int firstIndex;
        Ints expected;
    } cases[] = {
        {0, 100, {}, {3, 4}, false, 100, {100, 101, 102, 103, 104, 105, 105, 104, 106}},
        {0, 65533, {}, {3}, false, 65533, {65533, 65534, 65535}},
        {1, 255, {}, {3}, false, 255, {255, 256, 257}}, // the byte is unsigned
        {2, 65533, {}, {3}, false, 65533, {65533, 65534, 65535}},
        {128, 0, {7, 8, 9, 65535}, {4}, true, -1, {7, 8, 9, 9, 8, 65535}},
        {129, 0, {200, 255, 3, 1, 2, 0}, {3, 3}, true, -1, {200, 255, 3, 1, 2, 0}},
        {130, 0, {65535, 40000, 1}, {3}, true, -1, {65535, 40000, 1}},
        // No indices at all: implicit strips from 0.
        {128, 0, {}, {4}, false, 0, {0, 1, 2, 2, 1, 3}},
        {129, 0, {}, {3}, false, 0, {0, 1, 2}},
        {130, 0, {}, {0, 3}, false, 0, {0, 1, 2}},
        {0, 0, {}, {2, 1, 3}, false, 0, {3, 4, 5}},
    };
    // The isExplicit column shows the split: encodings 0 to 2 give implicit strips from
    // startIndex, 128 to 130 explicit strips from the index list. An explicit encoding with no
    // indices falls back to implicit strips from 0, and lengths {2, 1, 3} give only the third
    // strip's triangle, 3 4 5.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "encoding " << int(c.encoding) << ", start " << c.start);
        TriangleStripArrayFields fields;
        // A non-zero user ID checks that it comes through the loader too.
        fields.userID = 31;
        fields.encoding = c.encoding;
        fields.startIndex = c.start;
        fields.indices = c.indices;
        fields.stripLengths = c.lengths;
        auto strips = loadOne(fields);
        ASSERT_TRUE(strips);
        EXPECT_EQ(strips->getUserID(), 31);
        EXPECT_EQ(strips->isExplicit(), c.isExplicit);
        EXPECT_EQ(strips->getFirstIndex(), c.firstIndex);
        EXPECT_EQ(strips->getStripCount(), int(c.lengths.size()));
        EXPECT_EQ(indicesOf(*strips), c.expected);
    }
}

TEST(TriangleStripArray, LoadFailures)
{
    struct Case {
        const char* what;
        uint8_t encoding;
        uint32_t start;
        std::vector<uint32_t> indices;
        std::vector<uint32_t> lengths;
        int kind; // 0 runtime_error, 1 invalid_argument, 2 out_of_range
        const char* message;
    } cases[] = {
        {"encoding 3", 3, 0, {}, {3}, 0, INVALID_ENCODING},
        {"encoding 127", 127, 0, {}, {3}, 0, INVALID_ENCODING},
        {"encoding 131", 131, 0, {}, {3}, 0, INVALID_ENCODING},
        {"encoding 255", 255, 0, {}, {3}, 0, INVALID_ENCODING},
        // A start above INT_MAX is negative as an int.
        {"start 0x80000000", 0, 0x80000000u, {}, {3}, 2, NEGATIVE_FIRST},
        {"start 0xFFFFFFFF", 0, 0xFFFFFFFFu, {}, {3}, 2, NEGATIVE_FIRST},
        {"start INT_MAX", 0, 0x7FFFFFFFu, {}, {3}, 2, TOO_LARGE},
        {"start 65534", 2, 65534, {}, {3}, 2, TOO_LARGE},
        {"no strip lengths", 0, 0, {}, {}, 1, EMPTY_LENGTHS},
        {"no strip lengths, explicit", 130, 0, {0, 1, 2}, {}, 1, EMPTY_LENGTHS},
        {"implicit length above INT_MAX", 0, 0, {}, {0xFFFFFFFFu}, 1, SHORT_STRIP},
        {"explicit length 2", 129, 0, {0, 1, 2}, {2}, 1, SHORT_STRIP},
        {"explicit length above INT_MAX", 128, 0, {0, 1, 2}, {0x80000000u}, 1, SHORT_STRIP},
        {"too few indices", 130, 0, {0, 1, 2}, {4}, 1, OUT_OF_BOUNDS},
        {"index 65536", 128, 0, {0, 1, 65536}, {3}, 2, TOO_LARGE},
        {"index above INT_MAX", 128, 0, {0, 0xFFFFFFFFu, 1}, {3}, 2, NEGATIVE_INDEX},
    };
    // Fields are unsigned as written; read as int, 0x80000000 and above turn negative, so a huge
    // start gives NEGATIVE_FIRST and a length or index of 0xFFFFFFFF reads as -1, failing as
    // SHORT_STRIP or NEGATIVE_INDEX. Only a bad encoding surfaces as runtime_error; the other
    // failures keep the factories' types and messages.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TriangleStripArrayFields fields;
        fields.encoding = c.encoding;
        fields.startIndex = c.start;
        fields.indices = c.indices;
        fields.stripLengths = c.lengths;
        // Built once and reused by whichever branch of the kind switch runs.
        const std::vector<ombrix_writer::ObjectRecord> records = {triangleStripArrayRecord(fields)};
        if (c.kind == 0)
            EXPECT_THROW_EXACT(loadObjects(records), std::runtime_error, c.message);
        else if (c.kind == 1)
            EXPECT_THROW_EXACT(loadObjects(records), std::invalid_argument, c.message);
        else
            EXPECT_THROW_EXACT(loadObjects(records), std::out_of_range, c.message);
    }
}

TEST(TriangleStripArray, PrintWritesTheForm)
{
    auto implicitOnes = implicitStrips(5, {3, 4});
    implicitOnes->setUserID(4);
    auto explicitOnes = explicitStrips({1, 2, 3}, {3});
    const std::string implicitOut = printed(*implicitOnes);
    const std::string explicitOut = printed(*explicitOnes);
    for (const std::string& out : {implicitOut, explicitOut})
        EXPECT_EQ(out.find("OBJECT_3D\n=========\n"), 0u) << out;
    // Everything from the IndexBuffer section on is compared whole, so no line may be added or
    // dropped.
    const std::string implicitPart = implicitOut.substr(implicitOut.find("IndexBuffer Object"));
    const std::string explicitPart = explicitOut.substr(explicitOut.find("IndexBuffer Object"));
#ifdef OMBRIX_M3G_DESKTOP
    // Desktop builds print the fields; the explicit form leaves out FirstIndex, and StripLengths
    // shows the strip count.
    EXPECT_NE(implicitOut.find("UserID:                 4\n"), std::string::npos);
    EXPECT_EQ(implicitPart, "IndexBuffer Object\n==================\nEncodingExplicit: False\nFirstIndex: 5\n"
                            "StripLengths: 2\nTriangleStripArray Object\n=========================\n");
    EXPECT_EQ(explicitPart, "IndexBuffer Object\n==================\nEncodingExplicit: True\nStripLengths: 1\n"
                            "TriangleStripArray Object\n=========================\n");
#else
    // Other builds print an empty line in place of each field line, three for the implicit form
    // and two for the explicit.
    EXPECT_EQ(implicitPart, "IndexBuffer Object\n==================\n\n\n\n"
                            "TriangleStripArray Object\n=========================\n");
    EXPECT_EQ(explicitPart, "IndexBuffer Object\n==================\n\n\n"
                            "TriangleStripArray Object\n=========================\n");
#endif
}

TEST(TriangleStripArray, PrintIndicesListsTheTriangles)
{
    // The header reads implicit for the explicit array too; strips shorter than 3 are left out, so
    // {1, 3} lists only 1 2 3, and an empty list prints as [  ].
    struct Case {
        boost::shared_ptr<TriangleStripArray> strips;
        const char* expected;
    } cases[] = {
        {implicitStrips(0, {4}), "TriStripArray -- implicit --  Index Count = 6\n [ 0, 1, 2, 2, 1, 3,  ] \n"},
        {implicitStrips(0, {1, 3}), "TriStripArray -- implicit --  Index Count = 3\n [ 1, 2, 3,  ] \n"},
        {explicitStrips({10, 11, 12, 13}, {4}),
         "TriStripArray -- implicit --  Index Count = 6\n [ 10, 11, 12, 12, 11, 13,  ] \n"},
        {implicitStrips(0, {2}), "TriStripArray -- implicit --  Index Count = 0\n [  ] \n"},
        {TriangleStripArray::create(), "TriStripArray -- implicit --  Index Count = 0\n [  ] \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        std::string failure; // reported once the output is no longer captured
        ombrix_test::OutputCapture capture;
        // A throw is caught so whatever was printed before it is still compared.
        try {
            c.strips->printIndices();
        } catch (const std::exception& e) {
            failure = e.what();
        }
        EXPECT_EQ(capture.out(), c.expected);
        EXPECT_EQ(failure, "");
    }
}

#ifdef OMBRIX_M3G_DESKTOP
TEST(TriangleStripArray, JavaPeerIsATriangleStripArray)
{
    ombrix_test::FakeJni jni;
    // Only this class name resolves in the fake, so the peer must be made from it.
    jni.knownClasses = {"javax/microedition/m3g/TriangleStripArray"};
    auto strips = implicitStrips(0, {3});
    EXPECT_NE(strips->getJavaPeer(jni.env()), nullptr);
    ASSERT_EQ(jni.constructedHandles.size(), 1u);
    // The fake records the jlong passed to the (J)V constructor; it is the address of an
    // ObjectHandle that holds the array.
    auto* cell = reinterpret_cast<ombrix_m3g::ObjectHandle*>(jni.constructedHandles[0]);
    EXPECT_EQ(cell->object, strips);
    delete cell;
    // Exactly these four calls, in this order: the class is looked up, its (J)V constructor found,
    // the object made, and one local reference dropped.
    EXPECT_EQ(jni.calls, (std::vector<std::string>{"FindClass javax/microedition/m3g/TriangleStripArray",
                                                   "GetMethodID <init> (J)V", "NewObject", "DeleteLocalRef"}));
}
#endif
