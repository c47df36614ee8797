package javax.microedition.m3g;

import static org.junit.Assert.fail;

import java.util.ArrayList;
import java.util.List;

// A table of calls that must each throw exactly one exception class with one message, or return
// normally; every row runs, and the failures are reported together, each under its row's name.
final class ErrorTable {
    private final List<String> failures = new ArrayList<>();

    ErrorTable row(String name, Class<? extends Throwable> type, String message, Scenes.ThrowingRunnable call) {
        try {
            Scenes.assertThrowsExactly(type, message, call);
        } catch (AssertionError e) {
            failures.add(name + ": " + e.getMessage());
        }
        return this;
    }

    // A call that must return normally; it may make assertions of its own on what it returns.
    ErrorTable returns(String name, Scenes.ThrowingRunnable call) {
        try {
            call.run();
        } catch (Throwable t) {
            failures.add(name + ": threw " + t);
        }
        return this;
    }

    void check() {
        if (!failures.isEmpty())
            fail(failures.size() + " rows failed:\n" + String.join("\n", failures));
    }
}
