#include "ombrix_m3g/RenderLayer.h"
#include "ombrix_m3g/Appearance.h"

namespace ombrix_m3g {

void RenderLayer::add(const boost::shared_ptr<Appearance>& appearance)
{
    if (!m_members.insert(appearance.get()).second)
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

void RenderLayer::clear()
{
    m_cursor.reset();
    m_last.reset();
    m_first.reset();
    m_members.clear();
}

}
