#ifndef OMBRIX_M3G_RENDERLAYER_H
#define OMBRIX_M3G_RENDERLAYER_H

#include <boost/weak_ptr.hpp>

#include <unordered_set>

namespace ombrix_m3g {

class Appearance;

// One entry of the renderer's layer table: the appearances queued in this layer during the
// current frame, chained through Appearance::nextInLayer, each once. All links are weak.
struct RenderLayer {
    boost::weak_ptr<Appearance> m_first;
    boost::weak_ptr<Appearance> m_last;
    boost::weak_ptr<Appearance> m_cursor;
    // The chain's members, so that a duplicate is found without walking the chain. Addresses
    // are compared only between a pass's collection and its drawing, while the scene holds the
    // appearances; the layer is emptied before and after.
    std::unordered_set<const Appearance*> m_members;

    void add(const boost::shared_ptr<Appearance>& appearance);
    // The next appearance to draw; empty when the layer is exhausted.
    boost::weak_ptr<Appearance> next();
    void clear();
};

constexpr int RENDER_LAYER_COUNT = 256;
extern RenderLayer s_renderLayers[RENDER_LAYER_COUNT];

}

#endif
