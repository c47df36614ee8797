/*
 * Builds the render scene once, on the first call, and returns it for the rest of the process. The
 * scene is a world with an active orthographic camera and MESHES small rectangles, cycling through
 * APPEARANCES appearances whose layers cycle 0, 1, 2.
 */
#include "ThousandMeshWorld.h"

#include "TestScenes.h"

#include "ombrix_m3g/Appearance.h"

namespace ombrix_bench {

ThousandMeshWorld& thousandMeshWorld()
{
    static ThousandMeshWorld s = [] {
        ThousandMeshWorld built;
        built.world = ombrix_m3g::World::create();
        auto camera = ombrix_test::makeOrthoCamera(64);
        built.world->addChild(camera);
        built.world->setActiveCamera(camera);
        std::vector<boost::shared_ptr<ombrix_m3g::Appearance>> appearances;
        for (int a = 0; a < ThousandMeshWorld::APPEARANCES; ++a) {
            appearances.push_back(ombrix_m3g::Appearance::create());
            appearances.back()->setLayer(a % 3);
        }
        for (int m = 0; m < ThousandMeshWorld::MESHES; ++m) {
            // Places the meshes on a 32-wide grid with a spacing of 4, so each 3-unit rectangle is
            // separated by a one-unit gap. Coordinates run from −64 up to 60. Mesh 999 sits in row
            // 31, column 7.
            const int x = (m % 32) * 4 - 64;
            const int y = (m / 32) * 4 - 64;
            // Forces the alpha byte to 0xFF. The other bits come from m times a constant, with the
            // multiplication wrapping at 32 bits.
            auto mesh = ombrix_test::makeRectangle(x, y, x + 3, y + 3, 0, 0xFF000000u | uint32_t(m * 2654435761u),
                                                   appearances[size_t(m % ThousandMeshWorld::APPEARANCES)]);
            mesh->setTranslation(0.5f, 0.5f, 0);
            built.world->addChild(mesh);
            built.meshes.push_back(mesh);
        }
        return built;
    }();
    return s;
}

}
