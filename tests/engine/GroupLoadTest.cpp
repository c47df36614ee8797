/*
 * Exercises the loading of group records: each test builds records with the writer helpers, passes
 * them to loadObjects, and checks either the returned object list or the exact exception raised.
 * Position 0 of that list is the header's empty entry, and each child or alignment index in a
 * record names an earlier position. The tests cover child order and parent links, node fields,
 * absent alignment, references that point forward or at the header, duplicate children, and a
 * child count larger than the record.
 */
#include "ExactThrow.h"
#include "LoadFixture.h"
#include "ObjectEncoders.h"
#include "ombrix_m3g/Group.h"

#include <gtest/gtest.h>

using ombrix_m3g::Group;
using ombrix_m3g::Node;
using ombrix_writer::Alignment;
using ombrix_writer::GroupFields;
using ombrix_writer::groupRecord;
using ombrix_test::loadObjects;

namespace {

// Builds group fields with only the child index list and user ID set; every other field keeps the
// GroupFields default.
GroupFields groupWithChildren(std::vector<uint32_t> children, uint32_t userID = 0)
{
    GroupFields g;
    g.userID = userID;
    g.children = std::move(children);
    return g;
}

// Yields null when the object at that position is not a Group, while at() throws for a position
// past the end of the list.
boost::shared_ptr<Group> groupAt(const ombrix_m3g::ObjectList& objects, size_t position)
{
    return boost::dynamic_pointer_cast<Group>(objects.at(position));
}

}

TEST(GroupLoad, ChildrenAreAddedInFileOrder)
{
    // ObjectIndex 2 is the first object of the file; the list handed back starts with the
    // header's empty entry, so object i of the file stands at position i.
    const auto result = loadObjects({groupRecord(groupWithChildren({}, 10)), groupRecord(groupWithChildren({}, 20)),
                                     groupRecord(groupWithChildren({3, 2}, 30))});
    // Three records plus the header entry give four positions; the third group lists indices 3 and
    // 2, which name positions 2 (user ID 20) and 1 (user ID 10), so children keep the listed order
    // rather than index order.
    ASSERT_EQ(result.objects.size(), 4u);
    EXPECT_FALSE(result.objects[0]);
    auto parent = groupAt(result.objects, 3);
    ASSERT_TRUE(parent);
    EXPECT_EQ(parent->getUserID(), 30);
    ASSERT_EQ(parent->getChildCount(), 2);
    EXPECT_EQ(parent->getChild(0)->getUserID(), 20);
    EXPECT_EQ(parent->getChild(1)->getUserID(), 10);
    // Parent links are set during the load, and with no group above the parent, the parent is also
    // its child's root.
    EXPECT_EQ(parent->getChild(1)->getParent(), parent);
    EXPECT_EQ(parent->getChild(1)->getRoot(), parent);
}

TEST(GroupLoad, NodeFieldsAreRead)
{
    GroupFields target = groupWithChildren({}, 5);
    GroupFields g;
    g.enableRendering = false;
    g.enablePicking = false;
    g.alphaFactor = 128;
    g.scope = 0x80000001;
    g.componentTransform = ombrix_writer::ComponentTransform{{1, 2, 3}, {2, 2, 2}, 90, {0, 0, 1}};
    g.alignment = Alignment{ombrix_writer::FILE_X_AXIS, ombrix_writer::FILE_Y_AXIS, 2, 0};
    const auto result = loadObjects({groupRecord(target), groupRecord(g)});
    auto node = groupAt(result.objects, 2);
    ASSERT_TRUE(node);
    EXPECT_FALSE(node->isRenderingEnabled());
    EXPECT_FALSE(node->isPickingEnabled());
    // An alpha factor of 128 reads back as 128/255, about 0.50196.
    EXPECT_NEAR(node->getAlphaFactor(), 0.50196f, 1e-5f);
    // The scope is compared as an int, so the high bit set in 0x80000001 must survive as a
    // negative value.
    EXPECT_EQ(node->getScope(), int(0x80000001));
    EXPECT_EQ(node->getAlignmentTarget(Node::Z_AXIS), Node::X_AXIS);
    EXPECT_EQ(node->getAlignmentTarget(Node::Y_AXIS), Node::Y_AXIS);
    // A z reference of 2 names the first object, at position 1, while a y reference of 0 gives no
    // reference at all.
    EXPECT_EQ(node->getAlignmentReference(Node::Z_AXIS), result.objects[1]);
    EXPECT_FALSE(node->getAlignmentReference(Node::Y_AXIS));
    // This group is never listed as a child, so it is its own root.
    EXPECT_EQ(node->getRoot(), node);
    float translation[3];
    node->getTranslation(translation);
    EXPECT_EQ(translation[2], 3.0f);
}

TEST(GroupLoad, AlignmentNoneOnBothAxes)
{
    GroupFields g;
    g.alignment = Alignment{ombrix_writer::FILE_NONE, ombrix_writer::FILE_NONE, 0, 0};
    const auto result = loadObjects({groupRecord(g)});
    auto node = groupAt(result.objects, 1);
    EXPECT_EQ(node->getAlignmentTarget(Node::Z_AXIS), Node::NONE);
    EXPECT_EQ(node->getAlignmentTarget(Node::Y_AXIS), Node::NONE);
}

TEST(GroupLoad, BadReferencesEndTheLoad)
{
    const GroupFields plain;
    auto aligned = [](uint8_t z, uint8_t y, uint32_t zRef, uint32_t yRef) {
        GroupFields g;
        g.alignment = Alignment{z, y, zRef, yRef};
        return g;
    };
    struct Case {
        const char* name;
        GroupFields second;
        const char* type;
        std::string message;
    };
    // The second record always has index 3, so a reference of 3 points at itself and counts as
    // forward, 1 is the header entry, and 0 is refused as a child; only the last case throws
    // invalid_argument.
    const Case cases[] = {
        {"child index 0", groupWithChildren({0}), "runtime", "Group: file load... ID for child not ID for node"},
        {"child is the header entry", groupWithChildren({1}), "runtime", "Group: file load... ID for child not ID for node"},
        {"child index forward", groupWithChildren({3}), "runtime", "Group: file load... invalid Node reference index"},
        {"z reference forward", aligned(145, 144, 3, 0), "runtime", "Node: file loader... invalid zTarget reference index"},
        {"z reference is the header", aligned(145, 144, 1, 0), "runtime", "Node:  file loader... invlalid Z reference node"},
        {"y reference forward", aligned(144, 145, 0, 9), "runtime", "Node: file loader... invalid yTarget reference index"},
        {"y reference is the header", aligned(144, 145, 0, 1), "runtime", "Node: file loader... invalid Y reference node"},
        {"same reference and target", aligned(145, 145, 2, 2), "invalid",
         "Invalid configuration of alignment.  zRef == yRef and zTarget == yTarget != NONE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The plain group at index 2 gives each case one valid earlier object to refer to.
        const std::vector<ombrix_writer::ObjectRecord> records = {groupRecord(plain), groupRecord(c.second)};
        // The type string only chooses which exception class the exact-match assertion expects.
        if (std::string(c.type) == "runtime")
            EXPECT_THROW_EXACT(loadObjects(records), std::runtime_error, c.message);
        else
            EXPECT_THROW_EXACT(loadObjects(records), std::invalid_argument, c.message);
    }
}

TEST(GroupLoad, ChildListedTwiceIsAddedOnceButTwoParentsFail)
{
    const auto once = loadObjects({groupRecord(groupWithChildren({})), groupRecord(groupWithChildren({2, 2}))});
    // Listing index 2 twice in one group adds it once, but a second group claiming the same child
    // makes the load throw.
    EXPECT_EQ(groupAt(once.objects, 2)->getChildCount(), 1);

    EXPECT_THROW_EXACT(loadObjects({groupRecord(groupWithChildren({})), groupRecord(groupWithChildren({2})),
                                    groupRecord(groupWithChildren({2}))}),
                       std::invalid_argument, "Attempt to add a child that already has a parent");
}

TEST(GroupLoad, ChildCountBeyondTheSectionIsRefused)
{
    ombrix_writer::FieldWriter w;
    ombrix_writer::encode(w, static_cast<const ombrix_writer::NodeFields&>(GroupFields()));
    // Writes a child count of 0x40000000 after the node fields with no entries behind it, so the
    // declared array cannot fit in the data left in the record.
    w.uint32(0x40000000);
    EXPECT_THROW_EXACT(loadObjects({ombrix_writer::object(9, w)}), std::runtime_error,
                       "M3gObjectInputStream: array length exceeds the data left");
}
