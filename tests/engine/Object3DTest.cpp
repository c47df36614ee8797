/*
 * Exercises Object3D's user data, animation track list, reference enumeration, find search and
 * duplicate through TestObject and TestTrack. TestObject has a public references vector, and its
 * getReferences override appends the non-empty entries after the tracks. That lets tests build any
 * reference graph, cycles and deep chains included, and check the order find searches in. Helpers
 * tag objects with user IDs so results can be told apart, and tracksOf reads the track list back
 * through the index accessor for whole-list comparisons. Exceptions are checked by exact type and
 * message through EXPECT_THROW_EXACT.
 */
#include <gtest/gtest.h>

#include "ExactThrow.h"
#include "M3gWriter.h"
#include "TempFile.h"
#include "TestObjects.h"

#include "ombrix_m3g/Group.h"
#include "ombrix_m3g/M3gObjectInputStream.h"
#include "ombrix_m3g/MapUserObject.h"
#include "ombrix_m3g/Object3D.h"

#include <boost/make_shared.hpp>
#include <boost/weak_ptr.hpp>

#include <stdexcept>
#include <vector>

using ombrix_m3g::AnimationTrack;
using ombrix_m3g::Object3D;
using ombrix_test::TestObject;
using ombrix_test::TestTrack;

namespace {

// Vectors of Ref compare element by element with ==, which compares stored pointers, so a
// TestTrack and the same object held as Object3D compare equal.
typedef boost::shared_ptr<Object3D> Ref;

// A distinct user ID lets find and the expectations tell otherwise identical objects apart.
boost::shared_ptr<TestObject> objectWithID(int userID)
{
    boost::shared_ptr<TestObject> object = TestObject::create();
    object->setUserID(userID);
    return object;
}

boost::shared_ptr<TestTrack> trackWithID(int userID)
{
    boost::shared_ptr<TestTrack> track = TestTrack::create();
    track->setUserID(userID);
    return track;
}

// Reads the list in index order; with a count of zero the loop never calls getAnimationTrack and
// the result is empty.
std::vector<Ref> tracksOf(const Object3D& object)
{
    std::vector<Ref> tracks;
    for (int i = 0; i < object.getAnimationTrackCount(); ++i)
        tracks.push_back(object.getAnimationTrack(unsigned(i)));
    return tracks;
}

// Both point at the same object through the same ownership group.
bool sameOwner(const Ref& a, const Ref& b)
{
    // Stricter than ==: a second shared_ptr built from the same raw pointer, or an aliasing
    // pointer, passes the address check but fails owner_before, which orders by ownership rather
    // than address.
    return a.get() == b.get() && !a.owner_before(b) && !b.owner_before(a);
}

// An object of three tracks, for the enumeration and list tests.
class Object3DTrackTest : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so each test starts with an empty object and three
    // unattached tracks with IDs 1, 2 and 3.
    boost::shared_ptr<TestObject> object = TestObject::create();
    boost::shared_ptr<TestTrack> t1 = trackWithID(1);
    boost::shared_ptr<TestTrack> t2 = trackWithID(2);
    boost::shared_ptr<TestTrack> t3 = trackWithID(3);

    // Adds in ID order, so the list expectations read {t1, t2, t3}.
    void addAll()
    {
        object->addAnimationTrack(t1);
        object->addAnimationTrack(t2);
        object->addAnimationTrack(t3);
    }
};

}

// ---------------------------------------------------------------- construction

TEST(Object3DTest, CreatedObjectHasDefaults)
{
    boost::shared_ptr<TestObject> object = TestObject::create();
    EXPECT_EQ(0, object->getUserID());
    EXPECT_FALSE(object->getUserObject());
    EXPECT_EQ(0, object->getAnimationTrackCount());
    // A null array asks only for the count, and a fresh object has no references.
    EXPECT_EQ(0, object->getReferences(nullptr, 0));
}

TEST(Object3DTest, ResetToDefaultsClearsUserDataButKeepsTracks)
{
    boost::shared_ptr<TestObject> object = objectWithID(77);
    boost::shared_ptr<TestTrack> track = TestTrack::create();
    object->addAnimationTrack(track);
    // The weak pointer watches the user object's lifetime without keeping it alive; once the inner
    // block ends, only the object holds it.
    boost::weak_ptr<ombrix_m3g::UserObject> userObject;
    {
        boost::shared_ptr<ombrix_m3g::MapUserObject> map = boost::make_shared<ombrix_m3g::MapUserObject>();
        userObject = map;
        object->setUserObject(map);
    }

    // The expectations below require user ID and user object to be cleared while the track list
    // survives.
    object->resetToDefaults();

    EXPECT_EQ(0, object->getUserID());
    EXPECT_FALSE(object->getUserObject());
    EXPECT_TRUE(userObject.expired()) << "the object was the user object's last owner";
    ASSERT_EQ(1, object->getAnimationTrackCount());
    EXPECT_EQ(track, object->getAnimationTrack(0));
}

TEST(Object3DTest, SetUserObjectWithEmptyPointerClearsIt)
{
    boost::shared_ptr<TestObject> object = TestObject::create();
    object->setUserObject(boost::make_shared<ombrix_m3g::MapUserObject>());
    // An empty pointer is accepted rather than rejected and replaces the previous user object.
    object->setUserObject(boost::shared_ptr<ombrix_m3g::UserObject>());
    EXPECT_FALSE(object->getUserObject());
}

// ---------------------------------------------------------------- animation tracks

TEST_F(Object3DTrackTest, AddKeepsTheOrderAdded)
{
    object->addAnimationTrack(t2);
    object->addAnimationTrack(t1);
    object->addAnimationTrack(t3);
    EXPECT_EQ(3, object->getAnimationTrackCount());
    // The braced vector sits in extra parentheses because its commas would otherwise split the
    // macro arguments.
    EXPECT_EQ((std::vector<Ref>{t2, t1, t3}), tracksOf(*object));
}

TEST_F(Object3DTrackTest, AddRejectsEmptyAndRepeatedTracks)
{
    // The empty track is rejected before the list is touched, so the later adds start from an
    // empty list.
    EXPECT_THROW_EXACT(object->addAnimationTrack(boost::shared_ptr<AnimationTrack>()), std::invalid_argument,
                       "attempt to add null AnimationTrack");
    object->addAnimationTrack(t1);
    object->addAnimationTrack(t2);
    // Both repeats throw, and the final comparison shows that a failed add leaves the list as it
    // was.
    EXPECT_THROW_EXACT(object->addAnimationTrack(t1), std::invalid_argument,
                       "attempt to add an AnimationTrack multiple times");
    EXPECT_THROW_EXACT(object->addAnimationTrack(t2), std::invalid_argument,
                       "attempt to add an AnimationTrack multiple times");
    EXPECT_EQ((std::vector<Ref>{t1, t2}), tracksOf(*object));
}

TEST_F(Object3DTrackTest, AddAcceptsTrackAlreadyOnAnotherObject)
{
    boost::shared_ptr<TestObject> other = TestObject::create();
    other->addAnimationTrack(t1);
    // A track held by one object may also be added to another; both lists then refer to the same
    // track.
    object->addAnimationTrack(t1);
    EXPECT_EQ(t1, object->getAnimationTrack(0));
    EXPECT_EQ(t1, other->getAnimationTrack(0));
}

TEST_F(Object3DTrackTest, GetWithoutTracksReturnsEmptyForAnyIndex)
{
    // unsigned(-1) is the largest unsigned value; while the list is empty every index gives an
    // empty result instead of the out_of_range thrown once tracks exist.
    for (unsigned index : {0u, 1u, 1000u, unsigned(-1)}) {
        EXPECT_NO_THROW(EXPECT_FALSE(object->getAnimationTrack(index))) << "index " << index;
    }
    // Emptied again by removal: back to the same answer, no exception.
    object->addAnimationTrack(t1);
    object->removeAnimationTrack(t1);
    // Index 5 on a list emptied by removal behaves like a list that never had tracks.
    EXPECT_NO_THROW(EXPECT_FALSE(object->getAnimationTrack(5)));
}

TEST_F(Object3DTrackTest, GetEmptyResultOutlivesTheObject)
{
    // The empty result is bound by reference; the expectation requires it to stay readable after
    // the object is destroyed, so it cannot point into the object.
    const boost::shared_ptr<AnimationTrack>& none = object->getAnimationTrack(0);
    object.reset();
    EXPECT_FALSE(none);
}

TEST_F(Object3DTrackTest, GetIndexNotBelowCountThrows)
{
    object->addAnimationTrack(t1);
    // With one track the valid indices are just 0; 1, 2 and the largest unsigned all throw.
    for (unsigned index : {1u, 2u, unsigned(-1)}) {
        EXPECT_THROW_EXACT(object->getAnimationTrack(index), std::out_of_range,
                           "Object3D::getAnimationTrack index out of range.")
            << "index " << index;
    }
    object->addAnimationTrack(t2);
    // Adding a second track moves the bound: index 1 now succeeds and 2 throws.
    EXPECT_EQ(t2, object->getAnimationTrack(1));
    EXPECT_THROW_EXACT(object->getAnimationTrack(2), std::out_of_range,
                       "Object3D::getAnimationTrack index out of range.");
}

TEST_F(Object3DTrackTest, RemoveTakesOutOnlyThatTrack)
{
    addAll();
    // Removing from the middle keeps the remaining tracks in their relative order.
    object->removeAnimationTrack(t2);
    EXPECT_EQ((std::vector<Ref>{t1, t3}), tracksOf(*object));
    object->removeAnimationTrack(t1);
    EXPECT_EQ((std::vector<Ref>{t3}), tracksOf(*object));
}

TEST_F(Object3DTrackTest, RemoveOfAbsentOrEmptyTrackChangesNothing)
{
    // Removing from an empty list, removing an empty pointer, and removing twice are all silent
    // no-ops.
    object->removeAnimationTrack(t1); // empty list
    object->removeAnimationTrack(boost::shared_ptr<AnimationTrack>());
    EXPECT_EQ(0, object->getAnimationTrackCount());

    object->addAnimationTrack(t1);
    object->addAnimationTrack(t2);
    object->removeAnimationTrack(t3); // never added
    object->removeAnimationTrack(boost::shared_ptr<AnimationTrack>());
    object->removeAnimationTrack(t2);
    object->removeAnimationTrack(t2); // already removed
    EXPECT_EQ((std::vector<Ref>{t1}), tracksOf(*object));
}

TEST_F(Object3DTrackTest, RemovedTrackCanBeAddedAgain)
{
    addAll();
    object->removeAnimationTrack(t1);
    // A re-added track goes to the end, after the tracks that stayed.
    object->addAnimationTrack(t1);
    EXPECT_EQ((std::vector<Ref>{t2, t3, t1}), tracksOf(*object));
}

// ---------------------------------------------------------------- getReferences

TEST_F(Object3DTrackTest, ReferencesCountWithNullArrayIgnoresMax)
{
    addAll();
    // With a null array the max argument plays no part: 0, -4 and 1 all return the count of 3.
    EXPECT_EQ(3, object->getReferences(nullptr, 0));
    EXPECT_EQ(3, object->getReferences(nullptr, -4));
    EXPECT_EQ(3, object->getReferences(nullptr, 1));
}

TEST_F(Object3DTrackTest, ReferencesListTracksInOrderWhenTheyFit)
{
    addAll();
    // Max 3 is an exact fit and 10 leaves room; both write exactly three entries.
    for (int max : {3, 10}) {
        std::vector<Ref> out(10);
        EXPECT_EQ(3, object->getReferences(out.data(), max));
        EXPECT_EQ((std::vector<Ref>{t1, t2, t3}), std::vector<Ref>(out.begin(), out.begin() + 3)) << "max " << max;
        EXPECT_FALSE(out[3]) << "nothing past the count is written";
    }
}

TEST_F(Object3DTrackTest, ReferencesOverMaxThrowBeforeWritingAnything)
{
    addAll();
    // Every slot starts as the sentinel, so any write before the throw would show as a changed
    // entry.
    const Ref sentinel = TestObject::create();
    std::vector<Ref> out(3, sentinel);
    // Three tracks exceed max 2, and the check comes before anything is written.
    EXPECT_THROW_EXACT(object->getReferences(out.data(), 2), std::invalid_argument,
                       "Reference count from getReferences exceeds max");
    for (const Ref& entry : out)
        EXPECT_EQ(sentinel, entry);
}

TEST_F(Object3DTrackTest, ReferencesWithNegativeMaxCountAsZero)
{
    std::vector<Ref> out(2);
    // With nothing to report, a negative max returns 0 without throwing.
    EXPECT_EQ(0, object->getReferences(out.data(), -1));

    object->addAnimationTrack(t1);
    // A negative max acts like zero: one track already exceeds it, just as with max 0 below.
    EXPECT_THROW_EXACT(object->getReferences(out.data(), -1), std::invalid_argument,
                       "Reference count from getReferences exceeds max");
    EXPECT_THROW_EXACT(object->getReferences(out.data(), 0), std::invalid_argument,
                       "Reference count from getReferences exceeds max");
    EXPECT_FALSE(out[0]);
}

TEST_F(Object3DTrackTest, OverrideAppendsNonEmptyReferencesAfterTracks)
{
    object->addAnimationTrack(t1);
    object->addAnimationTrack(t2);
    const Ref a = objectWithID(10);
    const Ref b = objectWithID(11);
    // The empty middle entry is skipped, so the count is 2 tracks plus a and b, that is 4.
    object->references = {a, Ref(), b};

    EXPECT_EQ(4, object->getReferences(nullptr, 0));
    std::vector<Ref> out(4);
    EXPECT_EQ(4, object->getReferences(out.data(), 4));
    EXPECT_EQ((std::vector<Ref>{t1, t2, a, b}), out);

    // Clearing a reference drops it from the count.
    object->references[0].reset();
    // Only t1, t2 and b remain: 3.
    EXPECT_EQ(3, object->getReferences(nullptr, 0));
}

TEST_F(Object3DTrackTest, OverrideOverflowUsesItsOwnMessage)
{
    object->addAnimationTrack(t1);
    object->references = {objectWithID(10), objectWithID(11)};
    std::vector<Ref> out(3);
    // One track fits in max 2, but the track plus two references make 3, so the override's own
    // check reports the overflow.
    EXPECT_THROW_EXACT(object->getReferences(out.data(), 2), std::invalid_argument,
                       "TestObject: too many references");

    // The tracks alone over max: the base's test comes first.
    object->addAnimationTrack(t2);
    object->addAnimationTrack(t3);
    // Three tracks alone exceed 2, so the base reports before the override is reached.
    EXPECT_THROW_EXACT(object->getReferences(out.data(), 2), std::invalid_argument,
                       "Reference count from getReferences exceeds max");
}

// ---------------------------------------------------------------- processArrayReferences

TEST(Object3DArrayReferencesTest, NullArrayLeavesCountAlone)
{
    std::vector<Ref> out(2);
    int count = 7;
    // Argument order is source array, its length, output array, max, and a running count that is
    // updated in place and also returned. A null source adds nothing and writes nothing.
    EXPECT_EQ(7, Object3D::processArrayReferences(nullptr, 3, out.data(), 2, count));
    EXPECT_EQ(7, count);
    EXPECT_FALSE(out[0]);
}

TEST(Object3DArrayReferencesTest, AppendsNonEmptyEntriesFromCount)
{
    const Ref previous = objectWithID(1);
    const Ref a = objectWithID(2);
    const Ref b = objectWithID(3);
    const Ref refs[] = {Ref(), a, Ref(), b, Ref()};

    std::vector<Ref> out(5);
    out[0] = previous;
    int count = 1;
    // Entries go in from out[count]: a lands in out[1] and b in out[2], bringing count from 1 to
    // 3, which exactly reaches max 3. Empty entries take no slot and slots 3 and 4 stay empty.
    EXPECT_EQ(3, Object3D::processArrayReferences(refs, 5, out.data(), 3, count));
    EXPECT_EQ(3, count);
    EXPECT_EQ((std::vector<Ref>{previous, a, b, Ref(), Ref()}), out);
}

TEST(Object3DArrayReferencesTest, CountsOnlyWhenOutIsNull)
{
    const Ref refs[] = {objectWithID(1), Ref(), objectWithID(2)};
    int count = 2;
    // With a null output the two non-empty entries are only counted: 2 + 2 = 4, and max 0 is not
    // checked.
    EXPECT_EQ(4, Object3D::processArrayReferences(refs, 3, nullptr, 0, count));
    EXPECT_EQ(4, count);

    int none = 5;
    // A zero-length source returns the count unchanged.
    EXPECT_EQ(5, Object3D::processArrayReferences(refs, 0, nullptr, 0, none));
}

TEST(Object3DArrayReferencesTest, EmptyEntriesNeverOverflow)
{
    const Ref refs[] = {Ref(), Ref()};
    std::vector<Ref> out(2, objectWithID(9));
    int count = 2;
    // The count is already at max 2, but empty entries never need a slot, so nothing overflows.
    EXPECT_EQ(2, Object3D::processArrayReferences(refs, 2, out.data(), 2, count));
}

TEST(Object3DArrayReferencesTest, OverflowEmptiesWhatThisCallWroteAndThrows)
{
    const Ref earlier = objectWithID(1);
    const Ref untouched = objectWithID(2);
    const Ref refs[] = {objectWithID(3), Ref(), objectWithID(4), objectWithID(5)};

    std::vector<Ref> out{earlier, Ref(), Ref(), untouched};
    int count = 1;
    // Count 1 and max 3: the first non-empty entry goes to out[1] and the second to out[2], and
    // the third would need out[3], past max. The call throws range_error after emptying the two
    // slots it filled.
    EXPECT_THROW_EXACT(Object3D::processArrayReferences(refs, 4, out.data(), 3, count), std::range_error,
                       "Object3D::processArrayReferences: number of references exceeds max");
    EXPECT_EQ(earlier, out[0]) << "written before this call";
    EXPECT_FALSE(out[1]);
    EXPECT_FALSE(out[2]);
    EXPECT_EQ(untouched, out[3]) << "past max";
}

TEST(Object3DArrayReferencesTest, OverflowOnFirstEntryLeavesEarlierEntries)
{
    const Ref a = objectWithID(1);
    const Ref b = objectWithID(2);
    const Ref refs[] = {Ref(), objectWithID(3)};
    std::vector<Ref> out{a, b};
    int count = 2;
    // The count already equals max 2, so the first non-empty entry overflows before any write, and
    // both earlier entries keep their values.
    EXPECT_THROW_EXACT(Object3D::processArrayReferences(refs, 2, out.data(), 2, count), std::range_error,
                       "Object3D::processArrayReferences: number of references exceeds max");
    EXPECT_EQ((std::vector<Ref>{a, b}), out);
}

// ---------------------------------------------------------------- find

TEST(Object3DFindTest, OwnIDWinsOverReferenceWithSameID)
{
    boost::shared_ptr<TestObject> root = objectWithID(5);
    root->addAnimationTrack(trackWithID(5));
    root->references = {objectWithID(5)};

    // The root's own ID is checked before its track and its reference, although both of those also
    // carry ID 5.
    const Ref found = root->find(5);
    EXPECT_TRUE(sameOwner(root, found)) << "the result shares the object's ownership";
}

TEST(Object3DFindTest, FirstInReferenceOrderWins)
{
    boost::shared_ptr<TestObject> root = objectWithID(1);
    const Ref a = objectWithID(7);
    const Ref b = objectWithID(7);
    root->references = {a, b};
    // Two references carry the same ID; the one listed first is returned.
    EXPECT_EQ(a, root->find(7));

    // Tracks come before the override's own references.
    boost::shared_ptr<TestTrack> track = trackWithID(7);
    root->addAnimationTrack(track);
    EXPECT_EQ(track, root->find(7));
}

TEST(Object3DFindTest, DeeperMatchInEarlierReferenceBeatsLaterDirectMatch)
{
    boost::shared_ptr<TestObject> root = objectWithID(1);
    boost::shared_ptr<TestObject> first = objectWithID(2);
    boost::shared_ptr<TestObject> deep = objectWithID(9);
    boost::shared_ptr<TestObject> direct = objectWithID(9);
    first->references = {objectWithID(3), deep};
    root->references = {first, direct};

    // The search is depth first in reference order: deep, reached through first, is found before
    // the later direct reference. find(2) returns first itself, and a missing ID gives an empty
    // result.
    EXPECT_EQ(deep, root->find(9));
    EXPECT_EQ(first, root->find(2));
    EXPECT_FALSE(root->find(4));
}

TEST(Object3DFindTest, SearchesThroughTracksAndSkipsEmptyReferences)
{
    boost::shared_ptr<TestObject> root = objectWithID(1);
    boost::shared_ptr<TestTrack> track = trackWithID(2);
    boost::shared_ptr<TestTrack> inner = trackWithID(3);
    track->addAnimationTrack(inner);
    root->addAnimationTrack(track);
    root->references = {Ref(), objectWithID(4)};

    // The track's own tracks are searched too, so inner is found two levels down; the empty
    // reference is skipped without stopping the search.
    EXPECT_EQ(inner, root->find(3));
    EXPECT_EQ(4, root->find(4)->getUserID());
}

TEST(Object3DFindTest, CycleEndsTheSearch)
{
    boost::shared_ptr<TestObject> a = objectWithID(1);
    boost::shared_ptr<TestObject> b = objectWithID(2);
    a->references = {b};
    b->references = {a};

    // a and b refer to each other; a search for an ID neither holds must end with an empty result
    // instead of looping.
    EXPECT_FALSE(a->find(3));
    EXPECT_FALSE(b->find(3));
    EXPECT_EQ(b, a->find(2));
    EXPECT_EQ(a, b->find(1));

    // Self reference, and a match behind the cycle.
    boost::shared_ptr<TestObject> c = objectWithID(3);
    b->references = {a, b, c};
    // b now lists a, then itself, then c; c is found behind both loops.
    EXPECT_EQ(c, a->find(3));

    a->references.clear(); // break the ownership cycle
    b->references.clear();
}

TEST(Object3DFindTest, SharedReferenceReachedTwiceStillFound)
{
    boost::shared_ptr<TestObject> root = objectWithID(1);
    boost::shared_ptr<TestObject> shared = objectWithID(2);
    boost::shared_ptr<TestObject> second = objectWithID(3);
    boost::shared_ptr<TestObject> target = objectWithID(4);
    second->references = {shared, target};
    root->references = {shared, second};
    // shared is reached twice, directly from root and again through second; target, which comes
    // after it in second, must still be found.
    EXPECT_EQ(target, root->find(4));
}

TEST(Object3DFindTest, ADeepChainOfGroupsIsSearchedWithoutRecursion)
{
    // The chain is deep enough that a search going one call deeper per level could overflow the
    // call stack.
    const int depth = 200000;
    const int segment = 250;
    // Hung a segment at a time, each built top-down on its own: adding a child checks the
    // parent's ancestry, so node by node from the top would take quadratic time.
    auto head = ombrix_m3g::Group::create();
    boost::shared_ptr<ombrix_m3g::Group> bottom = head;
    // built counts the groups already in the chain, head included. Each pass adds one top and at
    // most segment - 1 below it, and the last pass is capped so the chain ends with exactly depth
    // groups: 1 + 799 × 250 + 249 = 200000.
    for (int built = 1; built < depth; built += segment) {
        auto top = ombrix_m3g::Group::create();
        auto last = top;
        for (int i = 1; i < segment && built + i < depth; ++i) {
            auto next = ombrix_m3g::Group::create();
            last->addChild(next);
            last = next;
        }
        bottom->addChild(top);
        bottom = last;
    }
    // Only the last group holds ID 7 and track 8, so both finds must reach the bottom of the
    // chain.
    bottom->setUserID(7);
    bottom->addAnimationTrack(trackWithID(8));

    EXPECT_EQ(bottom, head->find(7));
    EXPECT_EQ(8, head->find(8)->getUserID());
    EXPECT_FALSE(head->find(9));
}

// ---------------------------------------------------------------- duplicate

TEST(Object3DDuplicateTest, CopiesIDAndSharesUserObjectAndTracks)
{
    boost::shared_ptr<TestObject> source = objectWithID(42);
    boost::shared_ptr<TestTrack> t1 = trackWithID(1);
    boost::shared_ptr<TestTrack> t2 = trackWithID(2);
    source->addAnimationTrack(t1);
    source->addAnimationTrack(t2);
    boost::shared_ptr<ombrix_m3g::MapUserObject> user = boost::make_shared<ombrix_m3g::MapUserObject>();
    user->parameters()[3] = {'x'};
    source->setUserObject(user);
    const Ref reference = objectWithID(8);
    source->references = {reference};

    // duplicate copies the user ID, shares the user object and track objects, and gives the copy
    // its own track list; the copy is still a TestObject and keeps the references vector.
    const Ref copy = source->duplicate();
    ASSERT_TRUE(copy);
    EXPECT_NE(source.get(), copy.get());
    ASSERT_TRUE(boost::dynamic_pointer_cast<TestObject>(copy));
    EXPECT_EQ(42, copy->getUserID());
    EXPECT_EQ(user.get(), copy->getUserObject().get()) << "shared, not copied";
    EXPECT_EQ((std::vector<Ref>{t1, t2}), tracksOf(*copy));
    EXPECT_EQ(std::vector<Ref>{reference}, boost::dynamic_pointer_cast<TestObject>(copy)->references);

    // The copy's list is its own.
    source->setUserID(1);
    // Changes to the source after duplicating must not show in the copy.
    source->removeAnimationTrack(t1);
    source->setUserObject(boost::shared_ptr<ombrix_m3g::UserObject>());
    EXPECT_EQ(42, copy->getUserID());
    EXPECT_EQ(user.get(), copy->getUserObject().get());
    EXPECT_EQ((std::vector<Ref>{t1, t2}), tracksOf(*copy));
    // The copy's list is independent the other way too: its added track leaves the source's single
    // track alone.
    copy->addAnimationTrack(trackWithID(3));
    EXPECT_EQ(1, source->getAnimationTrackCount());
}

TEST(Object3DDuplicateTest, PlainObjectDuplicatesToDefaults)
{
    boost::shared_ptr<TestObject> source = TestObject::create();
    // A default object duplicates to a default copy.
    const Ref copy = source->duplicate();
    ASSERT_TRUE(copy);
    EXPECT_EQ(0, copy->getUserID());
    EXPECT_FALSE(copy->getUserObject());
    EXPECT_EQ(0, copy->getAnimationTrackCount());
}

// A file may list one track twice; the list is then kept as read, and the copy keeps it too.
TEST(Object3DDuplicateTest, TrackListedTwiceByLoadIsKept)
{
    ombrix_writer::FieldWriter body;
    // The stream carries user ID 6, a track count of 2, then index 1 twice.
    body.uint32(6).uint32(2).objectIndex(1).objectIndex(1).uint32(0);
    ombrix_test::TempFile file(body.bytes());
    ombrix_m3g::M3gObjectInputStream stream;
    stream.open(file.path(), std::ios::binary);
    ASSERT_TRUE(stream.is_open());

    boost::shared_ptr<TestTrack> track = trackWithID(3);
    // Indices resolve through this list: index 1 is track and index 0 is left empty.
    const ombrix_m3g::ObjectList objects{Ref(), track};
    boost::shared_ptr<TestObject> loaded = TestObject::create();
    loaded->load(stream, objects);
    ASSERT_EQ((std::vector<Ref>{track, track}), tracksOf(*loaded));
    // getReferences counts the repeated track twice.
    EXPECT_EQ(2, loaded->getReferences(nullptr, 0));

    const Ref copy = loaded->duplicate();
    EXPECT_EQ(6, copy->getUserID());
    EXPECT_EQ((std::vector<Ref>{track, track}), tracksOf(*copy));

    // Removal takes the first entry only.
    loaded->removeAnimationTrack(track);
    EXPECT_EQ((std::vector<Ref>{track}), tracksOf(*loaded));
}
