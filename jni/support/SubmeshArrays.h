#ifndef SCENEBRIDGE_SUBMESHARRAYS_H
#define SCENEBRIDGE_SUBMESHARRAYS_H

// The submesh and appearance arrays of the mesh constructors: the submesh array must not be
// null; the appearance array may be (no appearances) but must cover every submesh.
#include "HandleArrays.h"

#include "ombrix_m3g/Appearance.h"
#include "ombrix_m3g/IndexBuffer.h"

namespace scenebridge {

struct SubmeshArrays {
    SubmeshArrays(JNIEnv* env, jlongArray submeshArray, jlongArray appearanceArray)
        : submeshes(env, submeshArray, ArrayRules().nonNull("Null submesh array for Mesh")),
          appearances(env, appearanceArray,
                      ArrayRules().atLeast(submeshes.size(), "Appearance array is shorter than the submesh array"),
                      submeshes.size())
    {
    }

    const HandleArray<ombrix_m3g::IndexBuffer> submeshes;
    const HandleArray<ombrix_m3g::Appearance> appearances;
};

}

#endif
