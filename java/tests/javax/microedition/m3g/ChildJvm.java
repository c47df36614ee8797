package javax.microedition.m3g;

import java.io.File;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

// The command line of a program of these tests in a JVM of its own, checked as the tests' own
// JVM is (-Xcheck:jni), on the same class path.
final class ChildJvm {
    private ChildJvm() {
    }

    static List<String> command(String option, Class<?> main, String... args) {
        List<String> command = new ArrayList<>();
        command.add(new File(System.getProperty("java.home"), "bin/java").getPath());
        command.add("-Xcheck:jni");
        command.add(option);
        command.add("-cp");
        command.add(System.getProperty("java.class.path"));
        command.add(main.getName());
        command.addAll(Arrays.asList(args));
        return command;
    }
}
