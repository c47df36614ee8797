package javax.microedition.m3g;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertTrue;

import java.io.File;
import java.nio.file.Files;
import java.util.List;
import java.util.concurrent.TimeUnit;
import org.junit.Test;

// A program whose library does not load (a wrong path, a library with a missing dependency,
// none on the library path) and that goes on without 3D, each in a JVM of its own: its first use raises
// UnsatisfiedLinkError, later ones NoClassDefFoundError, and it ends with status 0 and nothing
// on its output but its own lines, however it ends.
public class LibraryLoadFailureTest {
    @Test
    public void aProgramWhoseLibraryDoesNotLoadEndsWithoutATrace() throws Exception {
        File emptyFolder = Files.createTempDirectory("no-library").toFile();
        try {
            String[][] libraries = {
                {"a path to no file", "-Dombrix.scenebridge.library=/nonexistent/libscenebridge.so"},
                {"a library with a missing dependency",
                    "-Dombrix.scenebridge.library=" + System.getProperty("ombrix.test.missingDependency")},
                {"none on the library path", "-Djava.library.path=" + emptyFolder},
            };
            for (String[] library : libraries) {
                for (String how : new String[] {"return", "exit"})
                    assertEquals(library[0] + ", " + how,
                            "first: java.lang.UnsatisfiedLinkError\nsecond: java.lang.NoClassDefFoundError\nending\n",
                            run(library[1], how));
                assertEquals(library[0] + ", first used in a shutdown hook",
                        "ending\nhook: java.lang.UnsatisfiedLinkError\n", run(library[1], "hook"));
            }
        } finally {
            emptyFolder.delete();
        }
    }

    // The whole output of WithoutTheLibrary with the library setting and `how`, once it ended
    // with status 0.
    private static String run(String library, String how) throws Exception {
        List<String> command = ChildJvm.command(library, WithoutTheLibrary.class, how);
        File log = File.createTempFile("without-library", ".txt");
        try {
            Process p = new ProcessBuilder(command).redirectErrorStream(true).redirectOutput(log).start();
            boolean ended = p.waitFor(60, TimeUnit.SECONDS);
            if (!ended)
                p.destroyForcibly().waitFor();
            String output = new String(Files.readAllBytes(log.toPath()));
            assertTrue(how + ": ended in time\n" + output, ended);
            assertEquals(how + ": exit status\n" + output, 0, p.exitValue());
            return output;
        } finally {
            log.delete();
        }
    }
}
