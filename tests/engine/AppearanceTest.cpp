/*
 * Tests for Appearance: its defaults, the layer range of ±63, and texture slots sized by the
 * global s_maxTextureUnits when the object is created or reset. They also cover component storage,
 * reference order and overflow, duplication, user counting, loading from encoded records with
 * their error order, print output and the Java peer. Users are counted per node, and the tests
 * check that they come back in addressBytesLess order and that expired entries are skipped.
 * PlacedNode reuses one fixed address, so tests can build a new node where a dead user lived.
 * TextureUnitLimit raises the global slot limit for the length of one scope.
 */
#include "ExactThrow.h"
#include "FakeJni.h"
#include "LoadFixture.h"
#include "ObjectEncoders.h"
#include "OutputCapture.h"
#include "TestObjects.h"
#include "ombrix_m3g/Appearance.h"
#include "ombrix_m3g/CapabilityLimits.h"
#include "ombrix_m3g/CompositingMode.h"
#include "ombrix_m3g/Fog.h"
#include "ombrix_m3g/Group.h"
#include "ombrix_m3g/Image2D.h"
#include "ombrix_m3g/JavaPeer.h"
#include "ombrix_m3g/Material.h"
#include "ombrix_m3g/Mesh.h"
#include "ombrix_m3g/PolygonMode.h"
#include "ombrix_m3g/PtrCompare.h"
#include "ombrix_m3g/Texture2D.h"
#include "ombrix_m3g/TriangleStripArray.h"
#include "ombrix_m3g/VertexBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <functional>
#include <new>
#include <set>
#include <string>
#include <vector>

using ombrix_m3g::addressBytesLess;
using ombrix_m3g::Appearance;
using ombrix_m3g::CompositingMode;
using ombrix_m3g::Fog;
using ombrix_m3g::Material;
using ombrix_m3g::Mesh;
using ombrix_m3g::Node;
using ombrix_m3g::Object3D;
using ombrix_m3g::PolygonMode;
using ombrix_m3g::Texture2D;
using ombrix_writer::AppearanceFields;
using ombrix_test::loadObjects;
using ombrix_writer::ObjectRecord;
using Refs = std::vector<boost::shared_ptr<Object3D>>;

namespace {

// Exact texts compared by EXPECT_THROW_EXACT: the out_of_range text from setLayer and the load
// path, and the invalid_argument text from getReferences.
const char* const LAYER_MESSAGE = "Invalid layer value";
const char* const REFERENCES_OVERFLOW = "Appearance::getReferences: reference count exceeded.";

// Each call builds a new 2×2 RGB image, so each texture is a distinct object.
boost::shared_ptr<Texture2D> newTexture()
{
    return Texture2D::create(ombrix_m3g::Image2D::create(ombrix_m3g::Image2D::RGB, 2, 2));
}

// A node that is always built at the same address, to meet a dead user's entry again.
alignas(std::max_align_t) unsigned char g_placedStorage[4096];
// Set while a PlacedNode occupies the storage, so a second live one throws bad_alloc instead of
// overlapping it.
bool g_placedInUse = false;

// Class-level new and delete send every PlacedNode to g_placedStorage, so each one created after
// the last is destroyed lands at the same address.
class PlacedNode : public Node {
public:
    static boost::shared_ptr<PlacedNode> create()
    {
        // The constructor is private, so create is the only way in. init is called once the
        // shared_ptr owns the node.
        boost::shared_ptr<PlacedNode> node(new PlacedNode);
        node->init();
        return node;
    }
    static void* operator new(size_t size)
    {
        // Refuses a second live node, or any size beyond the buffer.
        if (g_placedInUse || size > sizeof g_placedStorage)
            throw std::bad_alloc();
        g_placedInUse = true;
        return g_placedStorage;
    }
    // Only frees the slot; the bytes stay in place for the next create to reuse.
    static void operator delete(void*) { g_placedInUse = false; }
#ifdef OMBRIX_M3G_DESKTOP
    // This test node makes no Java peer.
    jobject createJavaPeer(JNIEnv*) override { return nullptr; }
#endif
private:
    PlacedNode() {}
};

// Raises the texture-unit limit for one test and puts back the limit a process starts with.
class TextureUnitLimit {
public:
    explicit TextureUnitLimit(int units) { ombrix_m3g::s_maxTextureUnits = units; }
    // Always writes 1 back, whatever the limit was before the guard.
    ~TextureUnitLimit() { ombrix_m3g::s_maxTextureUnits = 1; }
    // Copying is deleted so that a single guard resets the global exactly once.
    TextureUnitLimit(const TextureUnitLimit&) = delete;
    TextureUnitLimit& operator=(const TextureUnitLimit&) = delete;
};

// Desktop builds throw this text, naming the bad index and the slot count. Other builds are
// expected to throw an empty message.
std::string textureIndexMessage(int index, int count)
{
#ifdef OMBRIX_M3G_DESKTOP
    return "Index out texture units boundary: " + std::to_string(index) + " " + std::to_string(count);
#else
    (void)index;
    (void)count;
    return "";
#endif
}

// A mesh with an empty vertex buffer and one strip of 3 indices, using the appearance in submesh
// 0. Building it registers the mesh as a user of the appearance, and the user tests rely on that.
boost::shared_ptr<Mesh> meshWith(const boost::shared_ptr<Appearance>& appearance)
{
    const int three = 3;
    return Mesh::create(ombrix_m3g::VertexBuffer::create(), ombrix_m3g::TriangleStripArray::create(0, &three, 1),
                        appearance);
}

// Calls getReferences twice. The null array with room 0 returns the count, then an exactly sized
// array must be filled to that same count.
Refs referencesOf(Object3D& object)
{
    const int count = object.getReferences(nullptr, 0);
    Refs refs(static_cast<size_t>(count));
    EXPECT_EQ(object.getReferences(refs.data(), count), count);
    return refs;
}

// Raw pointers in the order getUsers iterates, so order checks can compare addresses directly.
std::vector<Node*> usersOf(Appearance& appearance)
{
    std::vector<Node*> users;
    for (const auto& user : appearance.getUsers())
        users.push_back(user.get());
    return users;
}

// Turns an integer into a pointer only for comparison; the result is never dereferenced.
const void* address(uintptr_t value)
{
    return reinterpret_cast<const void*>(value);
}

// The records every load case starts from: a compositing mode (ObjectIndex 2), a fog (3), a
// polygon mode (4), a material (5) and a group (6); the appearance under test is ObjectIndex 7.
std::vector<ObjectRecord> appearanceScene(const AppearanceFields& appearance)
{
    // All five leading records use default fields, so reference indices 2 to 6 each point at a
    // known type and index 7 is the appearance itself.
    return {ombrix_writer::compositingModeRecord({}), ombrix_writer::fogRecord({}),
            ombrix_writer::polygonModeRecord({}),     ombrix_writer::materialRecord({}),
            ombrix_writer::groupRecord({}),           ombrix_writer::appearanceRecord(appearance)};
}

// Lets each case be a lambda that edits default fields.
AppearanceFields fieldsWith(const std::function<void(AppearanceFields&)>& set)
{
    AppearanceFields f;
    set(f);
    return f;
}

// objects[6] is ObjectIndex 7. On a size mismatch an empty pointer comes back, so the caller's
// ASSERT stops the test.
boost::shared_ptr<Appearance> loadAppearance(const AppearanceFields& fields)
{
    const auto result = loadObjects(appearanceScene(fields));
    EXPECT_EQ(result.objects.size(), 7u);
    return result.objects.size() == 7 ? boost::dynamic_pointer_cast<Appearance>(result.objects[6])
                                      : boost::shared_ptr<Appearance>();
}

} // namespace

// PlacedNode's operator new would throw bad_alloc at run time if the node did not fit; these
// checks catch that at compile time instead.
static_assert(sizeof(PlacedNode) <= sizeof g_placedStorage, "the placed node must fit its storage");
static_assert(alignof(PlacedNode) <= alignof(std::max_align_t), "the placed node must be aligned by its storage");

TEST(Appearance, Defaults)
{
    auto appearance = Appearance::create();
    EXPECT_EQ(appearance->getLayer(), 0);
    EXPECT_FALSE(appearance->getMaterial());
    EXPECT_FALSE(appearance->getPolygonMode());
    EXPECT_FALSE(appearance->getCompositingMode());
    EXPECT_FALSE(appearance->getFog());
    // One slot comes from the default limit of 1.
    EXPECT_EQ(appearance->getTextureUnitCount(), 1);
    EXPECT_FALSE(appearance->getTexture(0));
    EXPECT_TRUE(appearance->getUsers().empty());
    EXPECT_TRUE(appearance->nextInLayer().expired());
    // With nothing set there is nothing to list, and the null counting call returns 0.
    EXPECT_EQ(appearance->getReferences(nullptr, 0), 0);
}

TEST(Appearance, LayerBounds)
{
    auto appearance = Appearance::create();
    // The accepted range is -63 to 63, including both ends.
    for (int layer : {63, -63, 0, 1, -1}) {
        appearance->setLayer(layer);
        EXPECT_EQ(appearance->getLayer(), layer);
    }
    appearance->setLayer(7);
    for (int bad : {64, -64, 255, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW_EXACT(appearance->setLayer(bad), std::out_of_range, LAYER_MESSAGE);
        // A refused set must leave the earlier layer, 7, unchanged.
        EXPECT_EQ(appearance->getLayer(), 7);
    }
}

TEST(Appearance, TextureSlotBounds)
{
    auto appearance = Appearance::create();
    auto texture = newTexture();
    appearance->setTexture(0, texture);
    EXPECT_EQ(appearance->getTexture(0), texture);
    // Slots run from 0 to count - 1; get and set use the same bound and the same message.
    for (int bad : {1, -1, 2, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW_EXACT(appearance->getTexture(bad), std::out_of_range, textureIndexMessage(bad, 1));
        EXPECT_THROW_EXACT(appearance->setTexture(bad, newTexture()), std::out_of_range,
                           textureIndexMessage(bad, 1));
    }
    // The refused sets did not disturb slot 0.
    EXPECT_EQ(appearance->getTexture(0), texture);
    appearance->setTexture(0, boost::shared_ptr<Texture2D>());
    EXPECT_FALSE(appearance->getTexture(0));
}

TEST(Appearance, SlotCountIsTheLimitAtTheLastReset)
{
    auto early = Appearance::create();
    // early was built before the guard, so it keeps 1 slot, while late, built under the guard,
    // gets 4.
    TextureUnitLimit limit(4);
    auto late = Appearance::create();
    EXPECT_EQ(early->getTextureUnitCount(), 1);
    EXPECT_EQ(late->getTextureUnitCount(), 4);
    EXPECT_THROW_EXACT(early->getTexture(1), std::out_of_range, textureIndexMessage(1, 1));
    auto texture = newTexture();
    late->setTexture(3, texture);
    EXPECT_EQ(late->getTexture(3), texture);
    EXPECT_THROW_EXACT(late->getTexture(4), std::out_of_range, textureIndexMessage(4, 4));

    // A reset sizes the slots anew and empties them; components, layer aside, and users stay.
    auto material = Material::create();
    early->setMaterial(material);
    early->setLayer(9);
    early->setTexture(0, texture);
    early->setUserID(5);
    auto mesh = meshWith(early);
    // The user ID is cleared along with the layer, and the slot count now follows the current
    // limit of 4.
    early->resetToDefaults();
    EXPECT_EQ(early->getTextureUnitCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(early->getTexture(i));
    EXPECT_EQ(early->getLayer(), 0);
    EXPECT_EQ(early->getUserID(), 0);
    EXPECT_EQ(early->getMaterial(), material);
    EXPECT_EQ(early->getUserCount(mesh), 1);
}

TEST(Appearance, ComponentsAreStoredAsGiven)
{
    auto appearance = Appearance::create();
    auto material = Material::create();
    auto polygonMode = PolygonMode::create();
    auto compositingMode = CompositingMode::create();
    auto fog = Fog::create();
    appearance->setMaterial(material);
    appearance->setPolygonMode(polygonMode);
    appearance->setCompositingMode(compositingMode);
    appearance->setFog(fog);
    EXPECT_EQ(appearance->getMaterial(), material);
    EXPECT_EQ(appearance->getPolygonMode(), polygonMode);
    EXPECT_EQ(appearance->getCompositingMode(), compositingMode);
    EXPECT_EQ(appearance->getFog(), fog);
    // Setting null clears one component without affecting the others.
    appearance->setMaterial(boost::shared_ptr<Material>());
    appearance->setFog(boost::shared_ptr<Fog>());
    EXPECT_FALSE(appearance->getMaterial());
    EXPECT_FALSE(appearance->getFog());
    EXPECT_EQ(appearance->getPolygonMode(), polygonMode);
}

TEST(Appearance, ReferencesInOrder)
{
    TextureUnitLimit limit(3);
    auto appearance = Appearance::create();
    auto material = Material::create();
    auto polygonMode = PolygonMode::create();
    auto compositingMode = CompositingMode::create();
    auto fog = Fog::create();
    auto first = newTexture();
    auto third = newTexture();
    auto track = ombrix_test::TestTrack::create();
    // Set in another order than they are listed.
    appearance->setTexture(2, third);
    appearance->setFog(fog);
    appearance->setTexture(0, first);
    appearance->setCompositingMode(compositingMode);
    appearance->setMaterial(material);
    appearance->addAnimationTrack(track);
    // The order is animation tracks, material, polygon mode, compositing mode, fog, then textures
    // by slot. Unset components and the empty slot 1 are skipped.
    EXPECT_EQ(referencesOf(*appearance), (Refs{track, material, compositingMode, fog, first, third}));
    appearance->setPolygonMode(polygonMode);
    const Refs all = {track, material, polygonMode, compositingMode, fog, first, third};
    EXPECT_EQ(referencesOf(*appearance), all);

    // Every room from 1 to 6 is one short of the 7 references, or more, and must throw.
    for (int max = 1; max < int(all.size()); ++max) {
        SCOPED_TRACE(max);
        Refs out(all.size());
        EXPECT_THROW_EXACT(appearance->getReferences(out.data(), max), std::invalid_argument, REFERENCES_OVERFLOW);
    }
}

TEST(Appearance, ReferencesWithNoRoom)
{
    auto appearance = Appearance::create();
    appearance->setMaterial(Material::create());
    boost::shared_ptr<Object3D> none[1];
    // A non-null array with room 0 throws, even though the null call below counts one reference.
    EXPECT_THROW_EXACT(appearance->getReferences(none, 0), std::invalid_argument, REFERENCES_OVERFLOW);
    EXPECT_EQ(appearance->getReferences(nullptr, 0), 1);
    // Users are not references.
    auto mesh = meshWith(appearance);
    EXPECT_EQ(appearance->getReferences(nullptr, 0), 1);
}

TEST(Appearance, DuplicateSharesComponentsAndCopiesSlots)
{
    auto original = Appearance::create();
    auto material = Material::create();
    auto polygonMode = PolygonMode::create();
    auto compositingMode = CompositingMode::create();
    auto fog = Fog::create();
    auto texture = newTexture();
    original->setMaterial(material);
    original->setPolygonMode(polygonMode);
    original->setCompositingMode(compositingMode);
    original->setFog(fog);
    original->setLayer(-12);
    original->setTexture(0, texture);
    original->setUserID(33);
    auto user = meshWith(original);
    auto next = Appearance::create();
    // nextInLayer returns an assignable weak reference. Linking one here shows that duplicate does
    // not carry the link over.
    original->nextInLayer() = next;

    TextureUnitLimit limit(3); // a copy made now has more slots than the original
    auto copy = boost::dynamic_pointer_cast<Appearance>(original->duplicate());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, original);
    EXPECT_EQ(copy->getUserID(), 33);
    EXPECT_EQ(copy->getLayer(), -12);
    EXPECT_EQ(copy->getMaterial(), material);
    EXPECT_EQ(copy->getPolygonMode(), polygonMode);
    EXPECT_EQ(copy->getCompositingMode(), compositingMode);
    EXPECT_EQ(copy->getFog(), fog);
    // The copy's slot count comes from the current limit of 3. The original's single texture goes
    // to slot 0, and the added slots start empty.
    ASSERT_EQ(copy->getTextureUnitCount(), 3);
    EXPECT_EQ(copy->getTexture(0), texture);
    EXPECT_FALSE(copy->getTexture(1));
    EXPECT_FALSE(copy->getTexture(2));
    // Neither users nor the layer link are copied.
    EXPECT_TRUE(copy->getUsers().empty());
    EXPECT_TRUE(copy->nextInLayer().expired());

    // The slots are the copy's own.
    original->setTexture(0, boost::shared_ptr<Texture2D>());
    EXPECT_EQ(copy->getTexture(0), texture);
    // The original keeps its mesh user after being duplicated.
    EXPECT_EQ(original->getUserCount(user), 1);
}

TEST(Appearance, UserCounts)
{
    auto appearance = Appearance::create();
    auto node = ombrix_m3g::Group::create();
    auto other = ombrix_m3g::Group::create();
    // Users are counted, so a node added twice needs two removes before it is gone.
    appearance->addUser(node);
    appearance->addUser(node);
    appearance->addUser(other);
    EXPECT_EQ(appearance->getUserCount(node), 2);
    EXPECT_EQ(appearance->getUserCount(other), 1);
    appearance->removeUser(node);
    EXPECT_EQ(appearance->getUserCount(node), 1);
    appearance->removeUser(other);
    appearance->removeUser(other); // no longer a user: nothing happens
    EXPECT_EQ(appearance->getUserCount(other), 0);
    EXPECT_EQ(appearance->getUsers(), Appearance::UserSet{node});
    appearance->removeUser(node);
    EXPECT_TRUE(appearance->getUsers().empty());
    // Once a count reaches 0 the node is dropped, and adding it again starts at 1.
    appearance->addUser(node);
    EXPECT_EQ(appearance->getUserCount(node), 1);
}

TEST(Appearance, DestroyedUserIsDropped)
{
    auto appearance = Appearance::create();
    auto first = meshWith(appearance);
    auto doomed = meshWith(appearance);
    auto last = meshWith(appearance);
    // doomed is added once more by hand, bringing its count to 2, before it dies.
    appearance->addUser(doomed);
    // The last shared_ptr is released, so this user's weak key expires while still recorded.
    doomed.reset();
    const Appearance::UserSet users = appearance->getUsers();
    EXPECT_EQ(users, (Appearance::UserSet{first, last}));
    // getUsers skips expired entries rather than returning null pointers for them.
    EXPECT_TRUE(std::none_of(users.begin(), users.end(), [](const boost::shared_ptr<Node>& u) { return !u; }));
    EXPECT_EQ(appearance->getUserCount(first), 1);
    EXPECT_EQ(appearance->getUserCount(last), 1);
    // Setting submesh 0's appearance to null unregisters that mesh.
    first->setAppearance(0, boost::shared_ptr<Appearance>());
    EXPECT_EQ(appearance->getUsers(), Appearance::UserSet{last});
}

TEST(Appearance, ManyUsersComingAndGoingKeepTheMapWhole)
{
    auto appearance = Appearance::create();
    std::vector<boost::shared_ptr<Mesh>> meshes;
    for (int i = 0; i < 16; ++i)
        meshes.push_back(meshWith(appearance));
    // Every other one dies registered; new ones may well be built where they were.
    for (size_t i = 0; i < meshes.size(); i += 2)
        meshes[i].reset();
    for (int i = 0; i < 8; ++i)
        meshes.push_back(meshWith(appearance));
    // Indices 1, 5, 9 and 13 are odd, and 17 and 21 are among the new meshes, so none of the
    // meshes touched here was reset.
    for (size_t i = 1; i < meshes.size(); i += 4)
        meshes[i]->setAppearance(0, boost::shared_ptr<Appearance>());

    std::set<Node*> expected;
    for (size_t i = 0; i < meshes.size(); ++i) {
        if (!meshes[i])
            continue;
        // Every live mesh is registered once, except those at i % 4 == 1, which were unregistered
        // above.
        const bool registered = i % 4 != 1;
        EXPECT_EQ(appearance->getUserCount(meshes[i]), registered ? 1 : 0) << i;
        if (registered)
            expected.insert(meshes[i].get());
    }
    const std::vector<Node*> users = usersOf(*appearance);
    EXPECT_EQ(std::set<Node*>(users.begin(), users.end()), expected);
    // Checking the size as well as the set shows that no user is listed twice.
    EXPECT_EQ(users.size(), expected.size());
    // Each neighbouring pair must be strictly ordered by addressBytesLess.
    for (size_t i = 1; i < users.size(); ++i)
        EXPECT_TRUE(addressBytesLess(users[i - 1], users[i])) << i;
}

TEST(Appearance, UsersComeInAddressByteOrder)
{
    auto appearance = Appearance::create();
    auto a = meshWith(appearance);
    auto b = meshWith(appearance);
    // The comparator over shared pointers that defines the order of the user list.
    ombrix_m3g::SharedPtrCompare<Node> less;
    const boost::shared_ptr<Node> na = a, nb = b;
    // Two distinct meshes must be strictly ordered, so exactly one direction holds.
    ASSERT_TRUE(less(na, nb) != less(nb, na));
    const std::vector<Node*> expected = less(na, nb) ? std::vector<Node*>{a.get(), b.get()}
                                                     : std::vector<Node*>{b.get(), a.get()};
    EXPECT_EQ(usersOf(*appearance), expected);
}

TEST(Appearance, UserAtADeadUsersAddressStartsAfresh)
{
    auto appearance = Appearance::create();
    auto dead = PlacedNode::create();
    // Kept to show that the next PlacedNode reuses this address.
    const Node* place = dead.get();
    appearance->addUser(dead);
    appearance->addUser(dead);
    ASSERT_EQ(appearance->getUserCount(dead), 2);
    // dead expires while its entry still records a count of 2.
    dead.reset();

    auto reborn = PlacedNode::create();
    // Same address, but a new object.
    ASSERT_EQ(reborn.get(), place);
    // The stale entry at this address is not counted for the newcomer.
    EXPECT_EQ(appearance->getUserCount(reborn), 0);
    EXPECT_TRUE(appearance->getUsers().empty());
    appearance->addUser(reborn);
    EXPECT_EQ(appearance->getUserCount(reborn), 1);
    EXPECT_EQ(appearance->getUsers(), Appearance::UserSet{reborn});
    appearance->removeUser(reborn);
    EXPECT_TRUE(appearance->getUsers().empty());
    reborn.reset();

    // Removing the newcomer while the dead entry is still there takes nothing from it.
    auto again = PlacedNode::create();
    appearance->addUser(again);
    appearance->addUser(again);
    again.reset();
    auto newcomer = PlacedNode::create();
    ASSERT_EQ(newcomer.get(), place);
    // The expired entry with count 2 still sits at this address. Removing the newcomer leaves its
    // count at 0, and the add that follows gives 1, not 3.
    appearance->removeUser(newcomer);
    EXPECT_EQ(appearance->getUserCount(newcomer), 0);
    appearance->addUser(newcomer);
    EXPECT_EQ(appearance->getUserCount(newcomer), 1);
    EXPECT_EQ(appearance->getUsers(), Appearance::UserSet{newcomer});
}

TEST(AddressOrder, LeastSignificantByteDecidesFirst)
{
    struct Case {
        uintptr_t left, right;
        bool less;
    } cases[] = {
        {0x0100, 0x00FF, true}, // low bytes 00 < FF
        {0x00FF, 0x0100, false},
        {0x0100, 0x0100, false},
        {0x0100, 0x0001, true},
        {0x0201, 0x0102, true},
        {0x1234, 0x2234, true}, // low bytes equal: the next decides
        {0x2234, 0x1234, false},
        {uintptr_t(1) << (8 * (sizeof(uintptr_t) - 1)), 0xFF, true},
        {uintptr_t(2) << (8 * (sizeof(uintptr_t) - 1)), uintptr_t(1) << (8 * (sizeof(uintptr_t) - 1)), false},
        {0, 0x0100, true}, // null before every other address
        {0x0100, 0, false},
        {0, 0, false},
    };
    for (const Case& c : cases) {
        // Prints both addresses in hex, so a failing case can be found among the table entries.
        SCOPED_TRACE(::testing::Message() << std::hex << c.left << " vs " << c.right);
        EXPECT_EQ(addressBytesLess(address(c.left), address(c.right)), c.less);
    }

    // A weak key that expired ranks as null: before every live key, equal to other expired ones.
    ombrix_m3g::WeakPtrCompare<Node> weakLess;
    auto live = ombrix_m3g::Group::create();
    // The temporary shared_ptr dies at the end of the statement, so this key is already expired.
    boost::weak_ptr<Node> expired = boost::shared_ptr<Node>(ombrix_m3g::Group::create());
    boost::weak_ptr<Node> alsoExpired = boost::shared_ptr<Node>(ombrix_m3g::Group::create());
    const boost::weak_ptr<Node> liveKey = boost::shared_ptr<Node>(live);
    ASSERT_TRUE(expired.expired());
    EXPECT_TRUE(weakLess(expired, liveKey));
    EXPECT_FALSE(weakLess(liveKey, expired));
    // Two expired keys are equivalent in both directions.
    EXPECT_FALSE(weakLess(expired, alsoExpired));
    EXPECT_FALSE(weakLess(alsoExpired, expired));
}

TEST(Appearance, LoadReadsTheFields)
{
    const auto result = loadObjects(appearanceScene(fieldsWith([](AppearanceFields& f) {
        f.userID = 17;
        f.layer = 63;
        f.compositingMode = 2;
        f.fog = 3;
        f.polygonMode = 4;
        f.material = 5;
        // One entry of 0 leaves slot 0 empty.
        f.textures = {0};
    })));
    ASSERT_EQ(result.objects.size(), 7u);
    auto appearance = boost::dynamic_pointer_cast<Appearance>(result.objects[6]);
    ASSERT_TRUE(appearance);
    EXPECT_EQ(appearance->getUserID(), 17);
    EXPECT_EQ(appearance->getLayer(), 63);
    // ObjectIndex n is objects[n - 1], so compositing mode 2 is objects[1].
    EXPECT_EQ(appearance->getCompositingMode(), boost::dynamic_pointer_cast<CompositingMode>(result.objects[1]));
    EXPECT_EQ(appearance->getFog(), boost::dynamic_pointer_cast<Fog>(result.objects[2]));
    EXPECT_EQ(appearance->getPolygonMode(), boost::dynamic_pointer_cast<PolygonMode>(result.objects[3]));
    EXPECT_EQ(appearance->getMaterial(), boost::dynamic_pointer_cast<Material>(result.objects[4]));
    EXPECT_TRUE(appearance->getCompositingMode() && appearance->getFog() && appearance->getPolygonMode() &&
                appearance->getMaterial());
    EXPECT_EQ(appearance->getTextureUnitCount(), 1);
    EXPECT_FALSE(appearance->getTexture(0));

    // Index 0 everywhere: nothing set.
    auto bare = loadAppearance(AppearanceFields());
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->getLayer(), 0);
    EXPECT_FALSE(bare->getCompositingMode() || bare->getFog() || bare->getPolygonMode() || bare->getMaterial());
    EXPECT_EQ(bare->getReferences(nullptr, 0), 0);
}

TEST(Appearance, LoadLayerAndTextureCount)
{
    // 64, 100 and 255 all throw, so 255 is not taken as a signed -1, which would be inside the
    // range.
    for (uint8_t layer : {64, 100, 255}) {
        SCOPED_TRACE(int(layer));
        EXPECT_THROW_EXACT(loadObjects(appearanceScene(fieldsWith([&](AppearanceFields& f) { f.layer = layer; }))),
                           std::out_of_range, LAYER_MESSAGE);
    }
    // Two entries with one slot fail even when the second is empty.
    const AppearanceFields twoTextures = fieldsWith([](AppearanceFields& f) { f.textures = {0, 0}; });
    // The second entry is index 1 against a count of 1.
    EXPECT_THROW_EXACT(loadObjects(appearanceScene(twoTextures)), std::out_of_range, textureIndexMessage(1, 1));
    {
        // With two slots the same record loads.
        TextureUnitLimit limit(2);
        auto appearance = loadAppearance(twoTextures);
        ASSERT_TRUE(appearance);
        EXPECT_EQ(appearance->getTextureUnitCount(), 2);
    }
    std::vector<ObjectRecord> records = appearanceScene(AppearanceFields());
    ombrix_writer::FieldWriter w;
    ombrix_writer::encode(w, static_cast<const ombrix_writer::Object3DFields&>(AppearanceFields()));
    // A hand-written appearance body: the Object3D part, layer 0 and four null references. It then
    // declares a texture array of 0x40000000 entries, but only one index follows, far fewer than
    // that length needs.
    w.byte(0).objectIndex(0).objectIndex(0).objectIndex(0).objectIndex(0).uint32(0x40000000).objectIndex(0);
    records.back() = ombrix_writer::object(3, w);
    EXPECT_THROW_EXACT(loadObjects(records), std::runtime_error, "M3gObjectInputStream: array length exceeds the data left");

    // An empty texture array still leaves the one default slot.
    auto none = loadAppearance(fieldsWith([](AppearanceFields& f) { f.textures = {}; }));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->getTextureUnitCount(), 1);
}

TEST(Appearance, LoadFillsTheTextureSlots)
{
    // An image (ObjectIndex 2) and a texture on it (3) before the appearance (4).
    ombrix_writer::Image2DFields image;
    image.isMutable = true;
    image.width = 2;
    image.height = 2;
    ombrix_writer::Texture2DFields texture;
    texture.image = 2;
    auto scene = [&](std::vector<uint32_t> textures) {
        AppearanceFields f;
        f.textures = std::move(textures);
        return std::vector<ObjectRecord>{ombrix_writer::image2DRecord(image), ombrix_writer::texture2DRecord(texture),
                                         ombrix_writer::appearanceRecord(f)};
    };
    // Three slots, so {0, 3} fits and {3, 3, 3, 3} overflows.
    TextureUnitLimit limit(3);
    // Entry 0 leaves slot 0 empty, and entry 3 puts the texture into slot 1.
    const auto result = loadObjects(scene({0, 3}));
    ASSERT_EQ(result.objects.size(), 4u);
    auto appearance = boost::dynamic_pointer_cast<Appearance>(result.objects[3]);
    ASSERT_TRUE(appearance);
    ASSERT_EQ(appearance->getTextureUnitCount(), 3);
    EXPECT_FALSE(appearance->getTexture(0));
    EXPECT_EQ(appearance->getTexture(1), boost::dynamic_pointer_cast<Texture2D>(result.objects[2]));
    EXPECT_TRUE(appearance->getTexture(1));
    EXPECT_FALSE(appearance->getTexture(2));

    // Index 2 is the image, not a texture, so it is refused as a target.
    EXPECT_THROW_EXACT(loadObjects(scene({2})), std::runtime_error,
                       "Appearance:.. invalid Texture2D being set as attribute");
    // Four entries into three slots: entry 3 fails against a count of 3.
    EXPECT_THROW_EXACT(loadObjects(scene({3, 3, 3, 3})), std::out_of_range, textureIndexMessage(3, 3));
}

TEST(Appearance, LoadRefusesBadReferences)
{
    // Matched character for character, including each prefix's dots and spelling.
    const char* const CM_INDEX = "Appearance:.. invalid CompositingMode reference index";
    const char* const CM_TARGET = "Appearance:.. invalid CompositingMode being set as attribute";
    const char* const FOG_INDEX = "Appearance:.. invliad Fog object reference index";
    const char* const FOG_TARGET = "Appearance:.. invalid Fog object being set as attribute";
    const char* const PM_INDEX = "Appearance:.. invalid PolygonMode reference index";
    const char* const PM_TARGET = "Appearance:.. invalid PolygonMode being set as attribute";
    const char* const MAT_INDEX = "Appearance:.. invalid Material reference index";
    const char* const MAT_TARGET = "Appearance:.. invalid Material being set as attribute";
    const char* const TEX_INDEX = "Appearance:.. invalid Texture2D reference index";
    const char* const TEX_TARGET = "Appearance:.. invalid Texture2D being set as attribute";
    struct Case {
        const char* what;
        std::function<void(AppearanceFields&)> set;
        const char* message;
    } cases[] = {
        {"compositing mode out", [](AppearanceFields& f) { f.compositingMode = 99; }, CM_INDEX},
        {"compositing mode is the appearance", [](AppearanceFields& f) { f.compositingMode = 7; }, CM_INDEX},
        {"compositing mode is a fog", [](AppearanceFields& f) { f.compositingMode = 3; }, CM_TARGET},
        {"compositing mode is the header", [](AppearanceFields& f) { f.compositingMode = 1; }, CM_TARGET},
        {"fog out", [](AppearanceFields& f) { f.fog = 0xFFFFFFFF; }, FOG_INDEX},
        {"fog is a compositing mode", [](AppearanceFields& f) { f.fog = 2; }, FOG_TARGET},
        {"polygon mode out", [](AppearanceFields& f) { f.polygonMode = 7; }, PM_INDEX},
        {"polygon mode is a material", [](AppearanceFields& f) { f.polygonMode = 5; }, PM_TARGET},
        {"material out", [](AppearanceFields& f) { f.material = 8; }, MAT_INDEX},
        {"material is a polygon mode", [](AppearanceFields& f) { f.material = 4; }, MAT_TARGET},
        {"material is a group", [](AppearanceFields& f) { f.material = 6; }, MAT_TARGET},
        {"texture out", [](AppearanceFields& f) { f.textures = {99}; }, TEX_INDEX},
        {"texture is a material", [](AppearanceFields& f) { f.textures = {5}; }, TEX_TARGET},
        {"texture is a group", [](AppearanceFields& f) { f.textures = {6}; }, TEX_TARGET},
        // Every entry is checked before the first is stored, so the slot count comes second.
        {"third texture out", [](AppearanceFields& f) { f.textures = {0, 0, 99}; }, TEX_INDEX},
        // Fields fail in file order.
        {"fog and material bad",
         [](AppearanceFields& f) {
             f.fog = 99;
             f.material = 99;
         },
         FOG_INDEX},
        {"compositing mode wrong, fog out",
         [](AppearanceFields& f) {
             f.compositingMode = 3;
             f.fog = 99;
         },
         CM_TARGET},
        {"material and texture bad",
         [](AppearanceFields& f) {
             f.material = 6;
             f.textures = {99};
         },
         MAT_TARGET},
    };
    // Index 7 is the appearance itself and not yet read, so it fails like 99. Indices that point
    // at objects already read but of the wrong type give the target message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW_EXACT(loadObjects(appearanceScene(fieldsWith(c.set))), std::runtime_error, c.message);
    }
    // The layer comes before every reference.
    EXPECT_THROW_EXACT(loadObjects(appearanceScene(fieldsWith([](AppearanceFields& f) {
                           f.layer = 64;
                           f.compositingMode = 99;
                       }))),
                       std::out_of_range, LAYER_MESSAGE);
}

TEST(Appearance, PrintWritesTheSetFields)
{
    TextureUnitLimit limit(3);
    auto appearance = Appearance::create();
    appearance->setUserID(3);
    appearance->setLayer(5);
    auto material = Material::create();
    material->setUserID(14);
    auto polygonMode = PolygonMode::create();
    polygonMode->setUserID(13);
    auto compositingMode = CompositingMode::create();
    compositingMode->setUserID(11);
    auto fog = Fog::create();
    fog->setUserID(12);
    auto first = newTexture();
    first->setUserID(21);
    auto third = newTexture();
    third->setUserID(23);
    appearance->setMaterial(material);
    appearance->setPolygonMode(polygonMode);
    appearance->setCompositingMode(compositingMode);
    appearance->setFog(fog);
    appearance->setTexture(0, first);
    appearance->setTexture(2, third);

    auto bare = Appearance::create();
    bare->setLayer(-2);

    std::string full, empty;
    {
        ombrix_test::OutputCapture capture;
        appearance->print();
        full = capture.out();
    }
    {
        ombrix_test::OutputCapture capture;
        bare->print();
        empty = capture.out();
    }
    EXPECT_EQ(full.find("OBJECT_3D\n=========\n"), 0u) << full;
    const std::string fullPart = full.substr(full.find("Appearance Object"));
    const std::string emptyPart = empty.substr(empty.find("Appearance Object"));
#ifdef OMBRIX_M3G_DESKTOP
    // The user ID line belongs to the Object3D part, which is printed before the Appearance
    // header.
    EXPECT_NE(full.find("UserID:                 3\n"), std::string::npos);
    // Components print in the order compositing mode, fog, polygon mode, material, and only the
    // set slots 0 and 2 are listed.
    EXPECT_EQ(fullPart, "Appearance Object\n=================\nLayer: 5\n"
                        "CompositingMode ID: 11\nFog ID:             12\nPolygonMode ID:     13\n"
                        "Material ID:        14\nTexture[0] ID: 21\nTexture[2] ID: 23\n");
    // Layer -2 prints as 4294967294, a 32-bit unsigned value. Unset components print nothing.
    EXPECT_EQ(emptyPart, "Appearance Object\n=================\nLayer: 4294967294\n");
#else
    // Non-desktop builds print one empty line per field line: seven for the full appearance and
    // one for the bare one.
    EXPECT_EQ(fullPart, "Appearance Object\n=================\n\n\n\n\n\n\n\n");
    EXPECT_EQ(emptyPart, "Appearance Object\n=================\n\n");
#endif
}

#ifdef OMBRIX_M3G_DESKTOP
TEST(Appearance, JavaPeerIsAnAppearance)
{
    ombrix_test::FakeJni jni;
    jni.knownClasses = {"javax/microedition/m3g/Appearance"};
    auto appearance = Appearance::create();
    EXPECT_NE(appearance->getJavaPeer(jni.env()), nullptr);
    ASSERT_EQ(jni.constructedHandles.size(), 1u);
    auto* cell = reinterpret_cast<ombrix_m3g::ObjectHandle*>(jni.constructedHandles[0]);
    EXPECT_EQ(cell->object, appearance);
    delete cell;
    // The whole call sequence: find the class, look up the (J)V constructor, create the object,
    // then release a local reference.
    EXPECT_EQ(jni.calls, (std::vector<std::string>{"FindClass javax/microedition/m3g/Appearance",
                                                   "GetMethodID <init> (J)V", "NewObject", "DeleteLocalRef"}));
}
#endif
