/*
 * Holds the state every scene object shares (a user ID, a user object and a list of animation
 * tracks) and the operations on it. getReferences drives listReferences through a ReferenceList,
 * which either only counts, copies into a caller's array bounded by max, or collects raw pointers
 * without limit. find walks those references depth first to match a user ID. duplicateImpl copies
 * the shared state into a given target, and load reads it from a stream, resolving track indices
 * against objects already loaded and gathering user parameters into a map.
 */
#include "ombrix_m3g/Object3D.h"
#include "ombrix_m3g/AnimationTrack.h"
#include "ombrix_m3g/LoadReference.h"
#include "ombrix_m3g/M3gObjectInputStream.h"
#include "ombrix_m3g/MapUserObject.h"
#include "ombrix_m3g/Print.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace ombrix_m3g {

Object3D::Object3D() {}

Object3D::~Object3D()
{
#ifdef OMBRIX_M3G_DESKTOP
    // On desktop builds the weak reference to the Java peer is released as the object goes.
    releaseJavaPeerOnDestruction();
#endif
}

void Object3D::init()
{
    // init only resets, through the same reset that load starts with.
    resetToDefaults();
}

void Object3D::resetToDefaults()
{
    m_userObject.reset();
    m_userID = 0;
}

void Object3D::addAnimationTrack(const boost::shared_ptr<AnimationTrack>& track)
{
    if (!track)
        throw std::invalid_argument("attempt to add null AnimationTrack");
    // The same track pointer may be added once; a second add throws rather than listing it twice.
    if (std::find(m_animationTracks.begin(), m_animationTracks.end(), track) != m_animationTracks.end())
        throw std::invalid_argument("attempt to add an AnimationTrack multiple times");
    m_animationTracks.push_back(track);
}

const boost::shared_ptr<AnimationTrack>& Object3D::getAnimationTrack(unsigned int index) const
{
    // With no tracks at all, any index returns this shared empty pointer instead of throwing; with
    // tracks, an index at or past the size throws.
    static const boost::shared_ptr<AnimationTrack> none;
    if (m_animationTracks.empty())
        return none;
    if (index >= m_animationTracks.size())
        throw std::out_of_range("Object3D::getAnimationTrack index out of range.");
    return m_animationTracks[index];
}

void Object3D::removeAnimationTrack(const boost::shared_ptr<AnimationTrack>& track)
{
    // A null or absent track is ignored, and only the first match is removed.
    if (!track)
        return;
    auto it = std::find(m_animationTracks.begin(), m_animationTracks.end(), track);
    if (it != m_animationTracks.end())
        m_animationTracks.erase(it);
}

int Object3D::getReferences(boost::shared_ptr<Object3D>* out, int max)
{
    // With out null the list only counts, so getReferences(nullptr, 0) returns how many references
    // there are; find relies on this before its second, filling call.
    ReferenceList list(out, max);
    listReferences(list);
    return list.count();
}

void Object3D::listReferences(ReferenceList& list)
{
    list.appendTracks(m_animationTracks);
}

void Object3D::ReferenceList::appendTracks(const std::vector<boost::shared_ptr<AnimationTrack>>& tracks)
{
    // Raw pointer mode: every track is collected, with no limit and no count.
    if (m_pointers != nullptr) {
        for (const boost::shared_ptr<AnimationTrack>& track : tracks)
            m_pointers->push_back(track.get());
        return;
    }
    const int count = int(tracks.size());
    if (m_out != nullptr) {
        // A negative max counts as zero, and the check runs before any copy, so on overflow none
        // of these tracks is written. Example: max 3, count 2, two tracks: 4 > 3 throws.
        if (m_count + count > std::max(m_max, 0))
            throw std::invalid_argument("Reference count from getReferences exceeds max");
        std::copy(tracks.begin(), tracks.end(), m_out + m_count);
    }
    m_count += count;
}

void Object3D::ReferenceList::appendArray(const boost::shared_ptr<Object3D>* refs, int n)
{
    // Without a pointer list, counting and copying go through processArrayReferences, which
    // updates m_count through its reference parameter.
    if (m_pointers == nullptr) {
        processArrayReferences(refs, n, m_out, m_max, m_count);
        return;
    }
    if (refs == nullptr)
        return;
    // Null entries are skipped here, as on the copying path.
    for (int i = 0; i < n; ++i)
        if (refs[i])
            m_pointers->push_back(refs[i].get());
}

int Object3D::processArrayReferences(const boost::shared_ptr<Object3D>* refs, int n,
                                     boost::shared_ptr<Object3D>* out, int max, int& count)
{
    if (refs == nullptr)
        return count;
    // first marks where this array's entries begin, so a failure undoes only them.
    const int first = count;
    for (int i = 0; i < n; ++i) {
        // Null entries are neither counted nor copied.
        if (!refs[i])
            continue;
        if (out != nullptr) {
            // On overflow the entries already written for this array are cleared and count
            // restored before throwing, so the output keeps only earlier appends. Example: first
            // 1, max 3, three non-null refs: out[1] and out[2] are written, the third finds count
            // 3, both are cleared and count goes back to 1.
            if (count >= max) {
                std::fill(out + first, out + count, boost::shared_ptr<Object3D>());
                count = first;
                throw std::range_error("Object3D::processArrayReferences: number of references exceeds max");
            }
            out[count] = refs[i];
        }
        ++count;
    }
    return count;
}

// Depth first, pre-order, references in getReferences order, on a stack of its own so that a
// chain of any depth can be searched. An object already searched cannot match now either, so
// skipping it keeps the result and ends the walk on a cycle.
boost::shared_ptr<Object3D> Object3D::find(int userID)
{
    std::set<const Object3D*> visited;
    std::vector<boost::shared_ptr<Object3D>> pending{shared_from_this()};
    std::vector<boost::shared_ptr<Object3D>> refs;
    while (!pending.empty()) {
        const boost::shared_ptr<Object3D> object = std::move(pending.back());
        pending.pop_back();
        if (object->m_userID == userID)
            return object;
        if (!visited.insert(object.get()).second)
            continue;
        // A first call only counts; the second fills an array of exactly that size.
        const int count = object->getReferences(nullptr, 0);
        if (count <= 0)
            continue;
        // assign also drops whatever the previous object left in refs.
        refs.assign(size_t(count), boost::shared_ptr<Object3D>());
        object->getReferences(refs.data(), count);
        // Reversed, so that the first reference is searched first.
        for (auto it = refs.rbegin(); it != refs.rend(); ++it)
            if (*it && !visited.count(it->get()))
                pending.push_back(std::move(*it));
    }
    return boost::shared_ptr<Object3D>();
}

boost::shared_ptr<Object3D> Object3D::duplicate()
{
    return duplicateImpl(boost::shared_ptr<Object3D>());
}

boost::shared_ptr<Object3D> Object3D::duplicateImpl(boost::shared_ptr<Object3D> target)
{
    // A null target comes back as is, so duplicate on its own yields null.
    if (!target)
        return target;
    // The user object and the tracks end up shared with the source, not copied.
    target->m_userID = m_userID;
    target->m_userObject = m_userObject;
    // Copied as it stands: a loaded object may list one track twice.
    target->m_animationTracks = m_animationTracks;
    return target;
}

void Object3D::load(M3gObjectInputStream& stream, const ObjectList& objects)
{
    // resetToDefaults leaves the track list alone, so tracks read here are appended after any
    // already present.
    resetToDefaults();
    setUserID(int(stream.readUInt32()));

    const uint32_t trackCount = stream.readUInt32();
    // The count is checked against four bytes an element, one reference index each.
    stream.checkArrayLength(trackCount, 4);
    for (uint32_t i = 0; i < trackCount; ++i) {
        // Appended directly: a file may list one track twice.
        m_animationTracks.push_back(resolveReference<AnimationTrack>(
            objects, stream.readUInt32(), "Object3D file load.. invalid AnimationTrack refernece index",
            "Object3D file load.. invalid AnimationTrack being set as attribute"));
    }

    const uint32_t parameterCount = stream.readUInt32();
    // With no parameters the user object stays reset to none.
    if (parameterCount == 0)
        return;
    stream.checkArrayLength(parameterCount, 8); // an ID and a length each, at the least
    boost::shared_ptr<MapUserObject> parameters = boost::make_shared<MapUserObject>();
    for (uint32_t i = 0; i < parameterCount; ++i) {
        const unsigned int id = stream.readUInt32();
        std::vector<unsigned char> value = stream.readByteArray();
        // A repeated ID throws; the ID and tracks read so far stay set, and no user object is set.
        if (parameters->parameters().count(id))
            throw std::runtime_error("Duplicated ID while reading user params.");
        // Each parameter is echoed to standard error, its value written as raw bytes.
        std::fprintf(stderr, "ID = %u", id);
        std::fputs("Value = ", stderr);
        if (!value.empty())
            std::fwrite(value.data(), 1, value.size(), stderr);
        std::fputc('\n', stderr);
        parameters->parameters()[id] = std::move(value);
    }
    setUserObject(parameters);
}

void Object3D::print()
{
    printLine("OBJECT_3D");
    printLine("=========");
    printField("UserID:                 %u", unsigned(m_userID));
    if (!m_animationTracks.empty()) {
        printField("NumberAnimationTracks: %u", unsigned(m_animationTracks.size()));
        for (size_t i = 0; i < m_animationTracks.size(); ++i)
            printField("\tAnimationTrackID[%u]: %u", unsigned(i), unsigned(m_animationTracks[i]->getUserID()));
    }
    // Parameters are printed only when the user object is a MapUserObject, the kind load builds.
    if (auto* map = dynamic_cast<MapUserObject*>(m_userObject.get())) {
        printField("NumUserParams:          %u", unsigned(map->parameters().size()));
        for (const auto& entry : map->parameters()) {
            // The value is bytes, not text: every byte is printed, zero bytes included.
            char prefix[PRINT_LINE_SIZE];
            const int prefixLength = std::snprintf(prefix, sizeof prefix, "ParameterID:    %u,      Value: ", entry.first);
            std::string line(prefix, size_t(std::max(prefixLength, 0)));
            line.append(entry.second.begin(), entry.second.end());
            printFieldBytes(line.data(), line.size());
        }
    }
}

}
