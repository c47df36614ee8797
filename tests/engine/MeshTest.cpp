/*
 * Google Test cases for the Mesh node. They cover the order in which construction checks its
 * arguments, submesh index bounds and how appearance users are counted. They also cover
 * duplication, the draw vertex buffer and the order of references, loading from encoded object
 * records, printing and dumping, and on desktop builds the Java peer. Helpers build a small vertex
 * buffer and one-strip index buffers, and collect references with a count query followed by a
 * fill. They also capture what print writes and assemble a record scene in which the mesh is
 * ObjectIndex 7. Each test builds its own objects and shares no state with the others.
 */
#include "ExactThrow.h"
#include "FakeJni.h"
#include "LoadFixture.h"
#include "ObjectEncoders.h"
#include "OutputCapture.h"
#include "TestObjects.h"
#include "ombrix_m3g/Appearance.h"
#include "ombrix_m3g/Group.h"
#include "ombrix_m3g/JavaPeer.h"
#include "ombrix_m3g/Mesh.h"
#include "ombrix_m3g/TriangleStripArray.h"
#include "ombrix_m3g/VertexArray.h"
#include "ombrix_m3g/VertexBuffer.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using ombrix_m3g::Appearance;
using ombrix_m3g::Group;
using ombrix_m3g::IndexBuffer;
using ombrix_m3g::Mesh;
using ombrix_m3g::Node;
using ombrix_m3g::Object3D;
using ombrix_m3g::TriangleStripArray;
using ombrix_m3g::VertexArray;
using ombrix_m3g::VertexBuffer;
using ombrix_test::loadObjects;
using ombrix_writer::MeshFields;
using ombrix_writer::meshRecord;
using ombrix_writer::ObjectRecord;
using ombrix_writer::Submesh;
using AppearancePtr = boost::shared_ptr<Appearance>;
using IndexBufferPtr = boost::shared_ptr<IndexBuffer>;
using Refs = std::vector<boost::shared_ptr<Object3D>>;

namespace {

// EXPECT_THROW_EXACT compares these texts exactly. The first four name the construction check that
// failed, and the last two tell which part of getReferences ran out of room.
const char* const NO_VERTICES = "Mesh constructor called with vertices = null";
const char* const NO_SUBMESH = "Mesh constructor called with submesh = null";
const char* const NO_SUBMESHES = "Mesh constructor called with empty submesh array";
const char* const NULL_ENTRY = "Mesh constructor called with submesh array containing null mesh entry";
const char* const RANGE_OVERFLOW = "Object3D::processArrayReferences: number of references exceeds max";
const char* const VERTEX_OVERFLOW = "Mesh::getReferences: max reference count exceeded.";

// Gives the positions a scale of 0.5, the bias (1, 2, 3) and a default color that differ from
// plain values, so a duplicate's copied settings can be told apart from defaults when compared
// with the original's.
boost::shared_ptr<VertexBuffer> vertexBuffer()
{
    auto positions = VertexArray::create(4, 3, 2);
    auto buffer = VertexBuffer::create();
    const float bias[3] = {1, 2, 3};
    buffer->setPositions(positions, 0.5f, bias);
    buffer->setDefaultColor(0x11223344);
    return buffer;
}

// One strip of length 3 that starts at vertex first; different first values let tests hold several
// distinct but similar index buffers.
IndexBufferPtr strips(int first = 0)
{
    const int three = 3;
    return TriangleStripArray::create(first, &three, 1);
}

// The first call, with a null array and max 0, only returns the count. The second fills an array
// of exactly that size and must report the same count. The vector keeps the order, so tests can
// check it.
Refs referencesOf(Object3D& object)
{
    const int count = object.getReferences(nullptr, 0);
    Refs refs(static_cast<size_t>(count));
    EXPECT_EQ(object.getReferences(refs.data(), count), count);
    return refs;
}

// The capture object collects whatever print writes while it lives, and its text is read before it
// is destroyed.
std::string printed(Object3D& object)
{
    ombrix_test::OutputCapture capture;
    object.print();
    return capture.out();
}

// The records every load case starts from: positions (ObjectIndex 2), a vertex buffer (3), an
// index buffer (4), an appearance (5) and a group (6); the mesh under test is ObjectIndex 7.
std::vector<ObjectRecord> meshScene(const MeshFields& mesh)
{
    // Three vertices forming one triangle, referenced by the vertex buffer as ObjectIndex 2 and
    // drawn by a single strip of length 3.
    ombrix_writer::VertexArrayFields positions;
    positions.vertexCount = 3;
    positions.values = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    ombrix_writer::VertexBufferFields vertices;
    vertices.positions = 2;
    ombrix_writer::TriangleStripArrayFields strips;
    strips.stripLengths = {3};
    return {ombrix_writer::vertexArrayRecord(positions),
            ombrix_writer::vertexBufferRecord(vertices),
            ombrix_writer::triangleStripArrayRecord(strips),
            ombrix_writer::appearanceRecord({}),
            ombrix_writer::groupRecord({}),
            meshRecord(mesh)};
}

// Each Submesh pairs an index buffer ObjectIndex with an appearance ObjectIndex, where appearance
// 0 means none.
MeshFields meshFields(uint32_t vertexBuffer, std::vector<Submesh> submeshes)
{
    MeshFields f;
    f.vertexBuffer = vertexBuffer;
    f.submeshes = std::move(submeshes);
    return f;
}

} // namespace

// The single-submesh create checks the vertex buffer first, so a null vertex buffer is reported
// even when the index buffer is also null; a null appearance is never an error.
TEST(Mesh, OneSubmeshCreateChecksInOrder)
{
    auto vertices = vertexBuffer();
    const IndexBufferPtr noStrips;
    const boost::shared_ptr<VertexBuffer> noVertices;
    EXPECT_THROW_EXACT(Mesh::create(noVertices, strips(), Appearance::create()), std::invalid_argument, NO_VERTICES);
    EXPECT_THROW_EXACT(Mesh::create(noVertices, noStrips, AppearancePtr()), std::invalid_argument, NO_VERTICES);
    EXPECT_THROW_EXACT(Mesh::create(vertices, noStrips, AppearancePtr()), std::invalid_argument, NO_SUBMESH);

    auto ib = strips();
    auto appearance = Appearance::create();
    auto mesh = Mesh::create(vertices, ib, appearance);
    EXPECT_EQ(mesh->getSubmeshCount(), 1);
    EXPECT_EQ(mesh->getVertexBuffer(), vertices);
    EXPECT_EQ(mesh->getIndexBuffer(0), ib);
    EXPECT_EQ(mesh->getAppearance(0), appearance);
    // One slot holding the appearance gives a user count of 1 for this mesh.
    EXPECT_EQ(appearance->getUserCount(mesh), 1);
    EXPECT_EQ(Mesh::create(vertices, ib, AppearancePtr())->getAppearance(0), AppearancePtr());
}

// Each row pins which message wins when several arguments are bad: a null vertex buffer beats
// everything, a null array beats any count, a count of 0 or below is reported as empty, and a null
// entry is found last.
TEST(Mesh, ArrayCreateChecksInOrder)
{
    auto vertices = vertexBuffer();
    const boost::shared_ptr<VertexBuffer> noVertices;
    const std::vector<IndexBufferPtr> two = {strips(), strips(3)};
    const std::vector<IndexBufferPtr> withHole = {strips(), IndexBufferPtr()};
    struct Case {
        const char* what;
        boost::shared_ptr<VertexBuffer> vertices;
        const IndexBufferPtr* submeshes;
        int count;
        const char* message;
    } cases[] = {
        {"no vertices", noVertices, two.data(), 2, NO_VERTICES},
        {"no vertices, no submeshes", noVertices, nullptr, 0, NO_VERTICES},
        {"null submesh array", vertices, nullptr, 2, NO_SUBMESH},
        {"null submesh array, count 0", vertices, nullptr, 0, NO_SUBMESH},
        {"count 0", vertices, two.data(), 0, NO_SUBMESHES},
        {"count -1", vertices, two.data(), -1, NO_SUBMESHES},
        {"empty entry", vertices, withHole.data(), 2, NULL_ENTRY},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE labels any failure inside the loop with the case name.
        SCOPED_TRACE(c.what);
        EXPECT_THROW_EXACT(Mesh::create(c.vertices, c.submeshes, nullptr, c.count), std::invalid_argument, c.message);
    }

    // Appearances are registered before the empty entry is found; the half-built mesh dies with
    // the failed create, so it is no user afterwards.
    auto appearance = Appearance::create();
    // Both slots hold the same appearance, so it would be registered twice before the null second
    // entry is met.
    const std::vector<AppearancePtr> appearances = {appearance, appearance};
    EXPECT_THROW_EXACT(Mesh::create(vertices, withHole.data(), appearances.data(), 2), std::invalid_argument,
                       NULL_ENTRY);
    EXPECT_TRUE(appearance->getUsers().empty());

    // A null appearance array is allowed and leaves every slot empty, as the two checks below
    // show.
    auto mesh = Mesh::create(vertices, two.data(), nullptr, 2);
    int count = 0;
    // getIndexBuffers writes the submesh count through its argument and returns the mesh's own
    // array of buffers.
    const IndexBufferPtr* buffers = mesh->getIndexBuffers(count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(buffers[0], two[0]);
    EXPECT_EQ(buffers[1], two[1]);
    count = 0;
    const AppearancePtr* slots = mesh->getAppearances(count);
    ASSERT_EQ(count, 2);
    EXPECT_FALSE(slots[0]);
    EXPECT_FALSE(slots[1]);
}

// -1 and 2 (the count itself) sit just outside the valid range 0..1, and INT_MIN and INT_MAX probe
// the extremes; each accessor throws out_of_range for all four.
TEST(Mesh, SubmeshIndexBounds)
{
    const std::vector<IndexBufferPtr> two = {strips(), strips()};
    auto mesh = Mesh::create(vertexBuffer(), two.data(), nullptr, 2);
    auto appearance = Appearance::create();
    for (int bad : {-1, 2, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW_EXACT(mesh->setAppearance(bad, appearance), std::out_of_range,
                           "Mesh.setAppearance() the index is out of bounds");
        EXPECT_THROW_EXACT(mesh->getAppearance(bad), std::out_of_range, "Mesh.getAppearance() the index is out of bounds");
        EXPECT_THROW_EXACT(mesh->getIndexBuffer(bad), std::out_of_range,
                           "Mesh.getIndexBuffer() the index is out of bounds");
    }
    // The rejected setAppearance calls registered nothing, and the mesh still answers for a valid
    // index afterwards.
    EXPECT_TRUE(appearance->getUsers().empty());
    EXPECT_EQ(mesh->getIndexBuffer(1), two[1]);
}

// An appearance counts one use per slot that holds it, while its user set lists the mesh only
// once.
TEST(Mesh, AppearanceUseCountFollowsTheSlots)
{
    const std::vector<IndexBufferPtr> two = {strips(), strips()};
    auto a = Appearance::create();
    auto b = Appearance::create();
    const std::vector<AppearancePtr> same = {a, a};
    auto mesh = Mesh::create(vertexBuffer(), two.data(), same.data(), 2);
    EXPECT_EQ(a->getUserCount(mesh), 2);
    EXPECT_EQ(a->getUsers(), Appearance::UserSet{mesh});

    // Setting a slot to what it holds keeps the count.
    mesh->setAppearance(1, a);
    EXPECT_EQ(a->getUserCount(mesh), 2);

    // Clearing slot 0 drops a's count from 2 to 1 and leaves the slot null.
    mesh->setAppearance(0, AppearancePtr());
    EXPECT_EQ(a->getUserCount(mesh), 1);
    EXPECT_FALSE(mesh->getAppearance(0));

    mesh->setAppearance(0, b);
    EXPECT_EQ(a->getUserCount(mesh), 1);
    EXPECT_EQ(b->getUserCount(mesh), 1);
    // Slot 1 moves from a to b, so a's count reaches 0 and the mesh leaves a's user set, while b
    // now fills both slots.
    mesh->setAppearance(1, b);
    EXPECT_EQ(a->getUserCount(mesh), 0);
    EXPECT_TRUE(a->getUsers().empty());
    EXPECT_EQ(b->getUserCount(mesh), 2);
    EXPECT_EQ(mesh->getAppearance(1), b);
}

// Checks that a duplicate copies the user ID, the scope and the picking flag. It shares the same
// vertex buffer, index buffers and appearances, and it registers itself as one more user of each
// appearance it holds.
TEST(Mesh, DuplicateSharesItsPartsAndRegisters)
{
    auto vertices = vertexBuffer();
    const std::vector<IndexBufferPtr> buffers = {strips(), strips(5)};
    auto appearance = Appearance::create();
    const std::vector<AppearancePtr> appearances = {appearance, AppearancePtr()};
    auto mesh = Mesh::create(vertices, buffers.data(), appearances.data(), 2);
    mesh->setUserID(12);
    mesh->setScope(6);
    mesh->setPickingEnable(false);

    // duplicate returns an Object3D pointer, and the cast confirms the copy is still a Mesh.
    auto copy = boost::dynamic_pointer_cast<Mesh>(mesh->duplicate());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, mesh);
    EXPECT_EQ(copy->getUserID(), 12);
    EXPECT_EQ(copy->getScope(), 6);
    EXPECT_FALSE(copy->isPickingEnabled());
    EXPECT_EQ(copy->getVertexBuffer(), vertices);
    ASSERT_EQ(copy->getSubmeshCount(), 2);
    EXPECT_EQ(copy->getIndexBuffer(0), buffers[0]);
    EXPECT_EQ(copy->getIndexBuffer(1), buffers[1]);
    EXPECT_EQ(copy->getAppearance(0), appearance);
    EXPECT_FALSE(copy->getAppearance(1));
    EXPECT_EQ(appearance->getUserCount(copy), 1);
    // The original's count is unchanged; the copy adds its own entry, giving two users in the set.
    EXPECT_EQ(appearance->getUserCount(mesh), 1);
    EXPECT_EQ(appearance->getUsers(), (Appearance::UserSet{mesh, copy}));
    // The copy draws from a duplicate of its own.
    EXPECT_TRUE(copy->getDrawVertexBuffer());
    EXPECT_NE(copy->getDrawVertexBuffer(), mesh->getDrawVertexBuffer());
    EXPECT_NE(copy->getDrawVertexBuffer(), vertices);
}

// Until prepareVertexBuffer is called, the draw buffer is a separate duplicate of the vertex
// buffer. After the call it is the vertex buffer itself, and further calls keep returning it.
TEST(Mesh, DrawVertexBufferIsADuplicateUntilPrepared)
{
    auto vertices = vertexBuffer();
    auto mesh = Mesh::create(vertices, strips(), AppearancePtr());
    const boost::shared_ptr<VertexBuffer> before = mesh->getDrawVertexBuffer();
    ASSERT_TRUE(before);
    EXPECT_NE(before, vertices);
    // A duplicate shares the arrays and copies the settings.
    float original[4], duplicate[4];
    // Both calls return the same positions array and fill four floats each, which must match value
    // for value.
    EXPECT_EQ(before->getPositions(duplicate), vertices->getPositions(original));
    EXPECT_EQ(std::vector<float>(duplicate, duplicate + 4), std::vector<float>(original, original + 4));
    EXPECT_EQ(before->getDefaultColor(), vertices->getDefaultColor());

    EXPECT_EQ(mesh->prepareVertexBuffer(), vertices);
    EXPECT_EQ(mesh->getDrawVertexBuffer(), vertices);
    EXPECT_EQ(mesh->prepareVertexBuffer(), vertices);
}

// References come in a fixed order: first what Node contributes (animation tracks, then children),
// then the non-null appearances, then every index buffer, then the vertex buffer.
TEST(Mesh, ReferencesInOrder)
{
    auto vertices = vertexBuffer();
    const std::vector<IndexBufferPtr> buffers = {strips(), strips(3), strips(6)};
    auto a = Appearance::create();
    auto b = Appearance::create();
    const std::vector<AppearancePtr> appearances = {a, AppearancePtr(), b};
    auto mesh = Mesh::create(vertices, buffers.data(), appearances.data(), 3);
    // The null middle slot is skipped, so three slots give only a and b.
    EXPECT_EQ(referencesOf(*mesh), (Refs{a, b, buffers[0], buffers[1], buffers[2], vertices}));

    auto track = ombrix_test::TestTrack::create();
    auto child = Group::create();
    mesh->addAnimationTrack(track);
    mesh->addChild(child);
    const Refs all = {track, child, a, b, buffers[0], buffers[1], buffers[2], vertices};
    EXPECT_EQ(referencesOf(*mesh), all);
    // 1 track + 1 child + 2 appearances + 3 index buffers + 1 vertex buffer = 8.
    EXPECT_EQ(mesh->getReferences(nullptr, 0), 8);

    // Too small an array: the arrays of slots overflow with range_error, the vertex buffer with
    // invalid_argument.
    for (int max : {2, 3, 4, 6}) {
        SCOPED_TRACE(max);
        Refs out(all.size());
        EXPECT_THROW_EXACT(mesh->getReferences(out.data(), max), std::range_error, RANGE_OVERFLOW);
    }
    Refs out(all.size());
    EXPECT_THROW_EXACT(mesh->getReferences(out.data(), 7), std::invalid_argument, VERTEX_OVERFLOW);
}

// All three submeshes use index buffer 4. Appearance 5 fills slots 0 and 2 and slot 1 has none, so
// the loaded appearance counts 2 uses.
TEST(Mesh, LoadBuildsTheSubmeshes)
{
    MeshFields fields = meshFields(3, {{4, 5}, {4, 0}, {4, 5}});
    fields.userID = 40;
    fields.scope = 3;
    fields.enablePicking = false;
    const auto result = loadObjects(meshScene(fields));
    ASSERT_EQ(result.objects.size(), 7u);
    // objects[i] holds ObjectIndex i + 1, so the mesh at ObjectIndex 7 is objects[6] and the
    // vertex buffer at 3 is objects[2].
    auto mesh = boost::dynamic_pointer_cast<Mesh>(result.objects[6]);
    ASSERT_TRUE(mesh);
    auto vertices = boost::dynamic_pointer_cast<VertexBuffer>(result.objects[2]);
    auto ib = boost::dynamic_pointer_cast<IndexBuffer>(result.objects[3]);
    auto appearance = boost::dynamic_pointer_cast<Appearance>(result.objects[4]);
    ASSERT_TRUE(vertices && ib && appearance);

    EXPECT_EQ(mesh->getUserID(), 40);
    EXPECT_EQ(mesh->getScope(), 3);
    EXPECT_FALSE(mesh->isPickingEnabled());
    EXPECT_EQ(mesh->getVertexBuffer(), vertices);
    // A loaded mesh also starts out drawing from a duplicate.
    EXPECT_TRUE(mesh->getDrawVertexBuffer());
    EXPECT_NE(mesh->getDrawVertexBuffer(), vertices);
    ASSERT_EQ(mesh->getSubmeshCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(mesh->getIndexBuffer(i), ib);
    EXPECT_EQ(mesh->getAppearance(0), appearance);
    EXPECT_FALSE(mesh->getAppearance(1)); // index 0: no appearance
    EXPECT_EQ(mesh->getAppearance(2), appearance);
    EXPECT_EQ(appearance->getUserCount(mesh), 2);
}

// An index of 0, or one not yet loaded (7 is the mesh itself, anything larger is further out),
// gives the index message. A loaded object of the wrong type, even the header at 1, gives the
// target message. Appearance 0 stays legal.
TEST(Mesh, LoadRefusesBadReferences)
{
    const char* const VB_INDEX = "Mesh: file load... invalid VertexBuffer index reference";
    const char* const VB_TARGET = "Mesh: file load... invalid VertexBuffer being set as attribute";
    const char* const IB_INDEX = "Mesh: file load... invalid IndexBuffer index reference";
    const char* const IB_TARGET = "Mesh: file load... invalid IndexBuffer being set as attribute";
    const char* const APP_INDEX = "Mesh: file load... invalid Appearance index reference";
    const char* const APP_TARGET = "Mesh: file load... invalid Appearance being set as attribute";
    struct Case {
        const char* what;
        MeshFields fields;
        const char* message;
    } cases[] = {
        {"vertex buffer 0", meshFields(0, {{4, 5}}), VB_INDEX},
        {"vertex buffer is the mesh itself", meshFields(7, {{4, 5}}), VB_INDEX},
        {"vertex buffer far out", meshFields(0xFFFFFFFF, {{4, 5}}), VB_INDEX},
        {"vertex buffer is an index buffer", meshFields(4, {{4, 5}}), VB_TARGET},
        {"vertex buffer is a group", meshFields(6, {{4, 5}}), VB_TARGET},
        {"vertex buffer is the header", meshFields(1, {{4, 5}}), VB_TARGET},
        {"index buffer 0", meshFields(3, {{0, 5}}), IB_INDEX},
        {"index buffer 0 after a good submesh", meshFields(3, {{4, 5}, {0, 5}}), IB_INDEX},
        {"index buffer out", meshFields(3, {{7, 5}}), IB_INDEX},
        {"index buffer is a vertex buffer", meshFields(3, {{3, 5}}), IB_TARGET},
        {"index buffer is a group", meshFields(3, {{6, 0}}), IB_TARGET},
        {"appearance out", meshFields(3, {{4, 7}}), APP_INDEX},
        {"appearance is a group", meshFields(3, {{4, 6}}), APP_TARGET},
        {"appearance is an index buffer", meshFields(3, {{4, 4}}), APP_TARGET},
        // The vertex buffer is read before the submeshes, the index buffer before its appearance.
        {"vertex buffer 0 and no submesh", meshFields(0, {}), VB_INDEX},
        {"both references of a submesh bad", meshFields(3, {{0, 99}}), IB_INDEX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW_EXACT(loadObjects(meshScene(c.fields)), std::runtime_error, c.message);
    }
    // With a valid vertex buffer and no submeshes, every reference check passes and construction
    // itself refuses the empty array.
    EXPECT_THROW_EXACT(loadObjects(meshScene(meshFields(3, {}))), std::invalid_argument, NO_SUBMESHES);

    // A submesh count the object cannot hold is refused before anything is made for it.
    std::vector<ObjectRecord> records = meshScene(MeshFields());
    ombrix_writer::FieldWriter w;
    ombrix_writer::encode(w, static_cast<const ombrix_writer::NodeFields&>(MeshFields()));
    w.objectIndex(3).uint32(0x40000000).objectIndex(4).objectIndex(5);
    records.back() = ombrix_writer::object(14, w);
    EXPECT_THROW_EXACT(loadObjects(records), std::runtime_error, "M3gObjectInputStream: array length exceeds the data left");
}

// With IDs set, print writes the Object3D header first, the Node section next and the Mesh section
// last, and a null appearance prints as ID 0.
TEST(Mesh, PrintWritesTheSubmeshes)
{
    auto vertices = vertexBuffer();
    vertices->setUserID(21);
    const std::vector<IndexBufferPtr> buffers = {strips(), strips()};
    buffers[0]->setUserID(31);
    buffers[1]->setUserID(32);
    auto appearance = Appearance::create();
    appearance->setUserID(41);
    const std::vector<AppearancePtr> appearances = {appearance, AppearancePtr()};
    auto mesh = Mesh::create(vertices, buffers.data(), appearances.data(), 2);
    const std::string out = printed(*mesh);
    EXPECT_EQ(out.find("OBJECT_3D\n"), 0u) << out;
    const size_t node = out.find("Node Object\n");
    const size_t own = out.find("Mesh Object\n");
    ASSERT_NE(node, std::string::npos);
    ASSERT_NE(own, std::string::npos);
    EXPECT_LT(node, own);
#ifdef OMBRIX_M3G_DESKTOP
    EXPECT_EQ(out.substr(own), "Mesh Object\n===========\nVertexBuffer ID: 21\nSubmeshCount ID: 2\n"
                               "\tIndexBuffer ID: 31\n\tAppearance ID:  41\n"
                               "\tIndexBuffer ID: 32\n\tAppearance ID:  0\n");
#else
    // Without the desktop define the Mesh section keeps its heading, and each detail line is left
    // empty.
    EXPECT_EQ(out.substr(own), "Mesh Object\n===========\n\n\n\n\n\n\n");
#endif
}

// Only the opening line of the dump is checked, and it must begin the output.
TEST(Mesh, DumpVertexBufferAnnouncesTheBuffer)
{
    auto mesh = Mesh::create(vertexBuffer(), strips(), AppearancePtr());
    ombrix_test::OutputCapture capture;
    mesh->dumpVertexBuffer();
    EXPECT_EQ(capture.out().find("Examining the VertexBuffer of a Mesh node : \n"), 0u) << capture.out();
}

#ifdef OMBRIX_M3G_DESKTOP
// FakeJni records every JNI call. The peer must look up the Mesh class, find its constructor that
// takes a long, create exactly one object around a handle cell holding the mesh, and release the
// local class reference.
TEST(Mesh, JavaPeerIsAMesh)
{
    ombrix_test::FakeJni jni;
    jni.knownClasses = {"javax/microedition/m3g/Mesh"};
    auto mesh = Mesh::create(vertexBuffer(), strips(), AppearancePtr());
    EXPECT_NE(mesh->getJavaPeer(jni.env()), nullptr);
    ASSERT_EQ(jni.constructedHandles.size(), 1u);
    auto* cell = reinterpret_cast<ombrix_m3g::ObjectHandle*>(jni.constructedHandles[0]);
    EXPECT_EQ(cell->object, mesh);
    // The test owns the handle cell passed to the fake constructor and deletes it.
    delete cell;
    EXPECT_EQ(jni.calls, (std::vector<std::string>{"FindClass javax/microedition/m3g/Mesh", "GetMethodID <init> (J)V",
                                                   "NewObject", "DeleteLocalRef"}));
}
#endif
