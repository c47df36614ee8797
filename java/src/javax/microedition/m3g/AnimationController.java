package javax.microedition.m3g;

public class AnimationController extends Object3D {
    // The peer of an engine object: made by the library with the object's handle.
    AnimationController(long handle) {
        super(handle);
    }
}
