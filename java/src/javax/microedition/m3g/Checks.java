package javax.microedition.m3g;

// Argument checks the public methods make before a native runs. The natives make the same
// checks with the same messages, since they are reachable without these classes.
final class Checks {
    private Checks() {
    }

    static void nonNull(Object value, String message) {
        if (value == null)
            throw new NullPointerException(message);
    }

    // Lengths are compared in 64 bits, so a product of ints cannot wrap into a small length.
    static void atLeast(int length, long needed, String message) {
        if (length < needed)
            throw new IllegalArgumentException(message);
    }

    static void within(int value, int min, int max, String message) {
        if (value < min || value > max)
            throw new IllegalArgumentException(message);
    }

    static void oneOf(int value, String message, int... allowed) {
        for (int a : allowed)
            if (value == a)
                return;
        throw new IllegalArgumentException(message);
    }
}
