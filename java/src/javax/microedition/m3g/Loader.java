package javax.microedition.m3g;

import java.io.IOException;
import java.util.ArrayList;
import java.util.Collections;
import java.util.IdentityHashMap;
import java.util.List;
import java.util.Set;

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

    private static Object3D[] roots(Object3D[] loaded) {
        Set<Object3D> referenced = Collections.newSetFromMap(new IdentityHashMap<>());
        for (Object3D object : loaded) {
            if (object == null)
                continue;
            Object3D[] references = new Object3D[object.getReferences(null)];
            object.getReferences(references);
            Collections.addAll(referenced, references);
        }
        List<Object3D> roots = new ArrayList<>();
        for (Object3D object : loaded)
            if (object != null && !referenced.contains(object))
                roots.add(object);
        return roots.toArray(new Object3D[0]);
    }

    // Every object read, in file order, after a null entry in the header's place.
    static native Object3D[] loadN(String name) throws IOException;

    static native Object3D[] loadN(byte[] data, int offset) throws IOException;
}
