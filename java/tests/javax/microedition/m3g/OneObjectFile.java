package javax.microedition.m3g;

import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.IOException;
import java.nio.file.Files;
import java.util.zip.Adler32;

// M3G files of one object, written and loaded: vertex arrays of 8-bit values of any shape,
// which the tests of Transform need and the bundled scenes do not have, and objects whose
// content the engine refuses.
final class OneObjectFile {
    private static final byte[] IDENTIFIER = {(byte) 0xAB, 0x4A, 0x53, 0x52, 0x31, 0x38, 0x34, (byte) 0xBB, 0x0D,
            0x0A, 0x1A, 0x0A};
    private static final int HEADER = 0;
    static final int TRIANGLE_STRIP_ARRAY = 11;
    static final int KEYFRAME_SEQUENCE = 19;
    static final int VERTEX_ARRAY = 20;

    private OneObjectFile() {
    }

    static VertexArray vertexArray(int components, byte[] values) throws IOException {
        Bytes array = object3D();
        array.out.write(1); // bytes per component
        array.out.write(components);
        array.out.write(0); // encoding: raw values
        array.uint16(values.length / components);
        array.out.write(values);
        return (VertexArray) load(VERTEX_ARRAY, array)[0];
    }

    // The fields every object starts with: user ID 0, no tracks, no parameters.
    static Bytes object3D() {
        return new Bytes().uint32(0).uint32(0).uint32(0);
    }

    // The loaded roots of a file holding the one object.
    static Object3D[] load(int type, Bytes body) throws IOException {
        Bytes header = new Bytes();
        header.out.write(new byte[] {1, 0, 0}); // version 1.0, no external references
        header.uint32(0).uint32(0);
        header.out.write(0); // empty authoring field

        File file = File.createTempFile("one-object", ".m3g");
        try {
            ByteArrayOutputStream content = new ByteArrayOutputStream();
            content.write(IDENTIFIER);
            content.write(section(HEADER, header));
            content.write(section(type, body));
            Files.write(file.toPath(), content.toByteArray());
            return Loader.load(file.getPath());
        } finally {
            file.delete();
        }
    }

    // An uncompressed section of one object.
    private static byte[] section(int type, Bytes body) {
        Bytes object = new Bytes();
        object.out.write(type);
        object.uint32(body.out.size());
        object.out.writeBytes(body.out.toByteArray());
        Bytes section = new Bytes();
        section.out.write(0);
        section.uint32(object.out.size() + 13).uint32(object.out.size());
        section.out.writeBytes(object.out.toByteArray());
        Adler32 checksum = new Adler32();
        checksum.update(section.out.toByteArray());
        section.uint32((int) checksum.getValue());
        return section.out.toByteArray();
    }

    // Little-endian fields.
    static final class Bytes {
        final ByteArrayOutputStream out = new ByteArrayOutputStream();

        Bytes uint16(int v) {
            out.write(v);
            out.write(v >> 8);
            return this;
        }

        Bytes uint32(int v) {
            return uint16(v).uint16(v >> 16);
        }

        Bytes uint8(int v) {
            out.write(v);
            return this;
        }

        Bytes float32(float v) {
            return uint32(Float.floatToIntBits(v));
        }
    }
}
