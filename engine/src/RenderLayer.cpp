/*
 * Gathers the appearances of one layer for a pass as a list threaded through each appearance's
 * nextInLayer in first-added order, with the meshes queued under each. next walks that list,
 * meshesOf sorts the queued meshes on first use after an add, and clear empties everything for the
 * next pass.
 */
#include "ombrix_m3g/RenderLayer.h"
#include "ombrix_m3g/Appearance.h"
#include "ombrix_m3g/PtrCompare.h"

#include <algorithm>

namespace ombrix_m3g {

void RenderLayer::add(const boost::shared_ptr<Appearance>& appearance, Mesh* mesh, unsigned placement)
{
    // An appearance's order number is its rank at first add; a repeat keeps the first number, but
    // its mesh is still queued.
    const auto inserted = m_members.emplace(appearance.get(), unsigned(m_members.size()));
    if (mesh != nullptr) {
        m_meshes.push_back(QueuedMesh{inserted.first->second, mesh, placement});
        m_sorted = false;
    }
    // A repeat is not linked again, so the list holds each appearance once.
    if (!inserted.second)
        return;
    if (m_first.expired()) {
        m_first = appearance;
        m_cursor = appearance;
    } else if (boost::shared_ptr<Appearance> last = m_last.lock()) {
        last->nextInLayer() = appearance;
    }
    m_last = appearance;
    // The appearance may still carry a link from an earlier pass; clearing it ends the list here.
    appearance->nextInLayer().reset();
}

boost::weak_ptr<Appearance> RenderLayer::next()
{
    const boost::weak_ptr<Appearance> current = m_cursor;
    const boost::shared_ptr<Appearance> cursor = m_cursor.lock();
    m_cursor = cursor ? cursor->nextInLayer() : boost::weak_ptr<Appearance>();
    return current;
}

RenderLayer::MeshRange RenderLayer::meshesOf(const Appearance& appearance)
{
    if (!m_sorted) {
        // By member, then in the order of an appearance's user list (the nodes' addresses, byte
        // by byte); a mesh with several submeshes of one appearance is drawn once for it.
        // A mesh is met once a pass, so its entries share one placement.
        std::sort(m_meshes.begin(), m_meshes.end(), [](const QueuedMesh& a, const QueuedMesh& b) {
            return a.order != b.order ? a.order < b.order : addressBytesLess(a.mesh, b.mesh);
        });
        m_meshes.erase(std::unique(m_meshes.begin(), m_meshes.end(),
                                   [](const QueuedMesh& a, const QueuedMesh& b) {
                                       return a.order == b.order && a.mesh == b.mesh;
                                   }),
                       m_meshes.end());
        m_sorted = true;
    }
    // Example: with members A=0 and B=1, the queue (0,m1),(1,m2),(0,m1) sorts to
    // (0,m1),(0,m1),(1,m2), unique leaves (0,m1),(1,m2), and meshesOf(B) is the last entry alone.
    // The range stays valid until the next add or clear.
    const auto member = m_members.find(&appearance);
    if (member == m_members.end())
        return MeshRange(m_meshes.end(), m_meshes.end());
    const QueuedMesh key{member->second, nullptr, 0};
    return std::equal_range(m_meshes.cbegin(), m_meshes.cend(), key,
                            [](const QueuedMesh& a, const QueuedMesh& b) { return a.order < b.order; });
}

void RenderLayer::clear()
{
    m_cursor.reset();
    m_last.reset();
    m_first.reset();
    m_members.clear();
    m_meshes.clear();
    m_sorted = false;
}

}
