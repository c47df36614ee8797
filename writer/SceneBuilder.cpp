/*
 * Implements the parts of SceneBuilder that are not templates: adding external references and
 * packing every collected object, in order, into a single-section file.
 */
#include "SceneBuilder.h"

namespace ombrix_writer {

uint32_t SceneBuilder::addExternal(const std::string& uri)
{
    // The record holds only the URI, and it gets an index as any added object does.
    m_objects.push_back(object(EXTERNAL_REFERENCE, FieldWriter().string(uri)));
    m_hasExternalReferences = true;
    return index();
}

M3gFile SceneBuilder::file(bool compressed) const
{
    M3gFile f;
    f.header.hasExternalReferences = m_hasExternalReferences;
    Section section;
    section.scheme = compressed ? 1 : 0;
    // Copied, so the builder keeps its objects and file() can be called again.
    section.objects = m_objects;
    f.sections.push_back(section);
    return f;
}

}
