package ombrix.bench;

import javax.microedition.m3g.Graphics3D;
import javax.microedition.m3g.World;

// The Java side of the JNI render benchmark: frames drawn through the public API.
public final class RenderFrames {
    private RenderFrames() {
    }

    public static void frame(Graphics3D g3d, World world, Object target) {
        g3d.bindTarget(target);
        try {
            g3d.render(world);
        } finally {
            g3d.releaseTarget();
        }
    }
}
