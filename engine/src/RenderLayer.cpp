#include "ombrix_m3g/RenderLayer.h"
#include "ombrix_m3g/Appearance.h"
#include "ombrix_m3g/PtrCompare.h"

#include <algorithm>

namespace ombrix_m3g {

void RenderLayer::add(const boost::shared_ptr<Appearance>& appearance, Mesh* mesh)
{
    const auto inserted = m_members.emplace(appearance.get(), unsigned(m_members.size()));
    if (mesh != nullptr) {
        m_meshes.emplace_back(inserted.first->second, mesh);
        m_sorted = false;
    }
    if (!inserted.second)
        return;
    if (m_first.expired()) {
        m_first = appearance;
        m_cursor = appearance;
    } else if (boost::shared_ptr<Appearance> last = m_last.lock()) {
        last->nextInLayer() = appearance;
    }
    m_last = appearance;
    appearance->nextInLayer().reset();
}

boost::weak_ptr<Appearance> RenderLayer::next()
{
    const boost::weak_ptr<Appearance> current = m_cursor;
    const boost::shared_ptr<Appearance> cursor = m_cursor.lock();
    m_cursor = cursor ? cursor->nextInLayer() : boost::weak_ptr<Appearance>();
    return current;
}

// By member, then in the order of an appearance's user list (the nodes' addresses, byte by
// byte); a mesh with several submeshes of one appearance is drawn once for it.
void RenderLayer::sortMeshes()
{
    std::sort(m_meshes.begin(), m_meshes.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : addressBytesLess(a.second, b.second);
    });
    m_meshes.erase(std::unique(m_meshes.begin(), m_meshes.end()), m_meshes.end());
    m_sortedMeshes.clear();
    m_runStarts.assign(m_members.size() + 1, 0);
    for (const auto& entry : m_meshes) {
        m_sortedMeshes.push_back(entry.second);
        ++m_runStarts[entry.first + 1];
    }
    for (size_t i = 1; i < m_runStarts.size(); ++i)
        m_runStarts[i] += m_runStarts[i - 1];
    m_sorted = true;
}

RenderLayer::MeshRange RenderLayer::meshesOf(const Appearance& appearance)
{
    const auto member = m_members.find(&appearance);
    if (member == m_members.end())
        return MeshRange(nullptr, nullptr);
    if (!m_sorted)
        sortMeshes();
    Mesh* const* base = m_sortedMeshes.data();
    return MeshRange(base + m_runStarts[member->second], base + m_runStarts[member->second + 1]);
}

void RenderLayer::clear()
{
    m_cursor.reset();
    m_last.reset();
    m_first.reset();
    m_members.clear();
    m_meshes.clear();
    m_sortedMeshes.clear();
    m_sorted = false;
}

}
