package javax.microedition.m3g;

import java.io.IOException;
import java.lang.ref.Reference;
import java.util.ArrayList;
import java.util.List;

public class Loader {
    static {
        NativeLibrary.load();
    }

    private Loader() {
    }

    // The root-level objects of the file: those no other object of it refers to.
    public static Object3D[] load(String name) throws IOException {
        Checks.nonNull(name, "name is null");
        return roots(loadN(name));
    }

    public static Object3D[] load(byte[] data, int offset) throws IOException {
        Checks.nonNull(data, "data is null");
        if (offset < 0 || offset >= data.length)
            throw new IndexOutOfBoundsException("offset is outside the data");
        return roots(loadN(data, offset));
    }

    // Found by one native call for the whole file: a large file's load then waits its turn
    // among other threads' calls once, not twice for every object.
    private static Object3D[] roots(Object3D[] loaded) {
        long[] handles = new long[loaded.length];
        for (int i = 0; i < loaded.length; ++i)
            handles[i] = Object3D.handleOf(loaded[i]);
        boolean[] isRoot = new boolean[loaded.length];
        try {
            markRootsN(handles, isRoot);
        } finally {
            Reference.reachabilityFence(loaded);
        }
        List<Object3D> roots = new ArrayList<>();
        for (int i = 0; i < loaded.length; ++i)
            if (isRoot[i])
                roots.add(loaded[i]);
        return roots.toArray(new Object3D[0]);
    }

    // Every object read, in file order, after a null entry in the header's place.
    static native Object3D[] loadN(String name) throws IOException;

    static native Object3D[] loadN(byte[] data, int offset) throws IOException;

    // Marks in isRoot the objects of the handles (of objects that loadN just made) that no
    // other of them refers to; a 0 handle is no root.
    static native void markRootsN(long[] handles, boolean[] isRoot);
}
