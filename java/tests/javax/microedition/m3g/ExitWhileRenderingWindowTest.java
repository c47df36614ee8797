package javax.microedition.m3g;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertFalse;
import static org.junit.Assert.assertTrue;

import java.io.File;
import java.io.IOException;
import java.nio.file.Files;
import java.util.ArrayList;
import java.util.List;
import java.util.Random;
import java.util.concurrent.TimeUnit;
import org.junit.Test;

// Programs that end while their daemon threads render, load and call in (ExitWhileRendering),
// each in a JVM of its own: none crashes, none hangs, every one exits with status 0. Rounds:
// the system property ombrix.exit.rounds (6 by default); with ombrix.exit.busy=N each program
// shares one core with N busy processes; ombrix.exit.how=exit or return ends every round so
// (by default two of three end by System.exit).
public class ExitWhileRenderingWindowTest {
    private static final int ROUNDS = Integer.getInteger("ombrix.exit.rounds", 6);
    private static final int BUSY = Integer.getInteger("ombrix.exit.busy", 0);
    private static final String HOW = System.getProperty("ombrix.exit.how", "");

    @Test
    public void endingWhileThreadsWorkInsideTheLibraryNeverCrashes() throws Exception {
        Random random = new Random(ROUNDS);
        List<Process> busy = startBusy();
        try {
            for (int round = 0; round < ROUNDS; ++round) {
                // In the first frames mostly, while the driver still compiles its shaders.
                String how = !HOW.isEmpty() ? HOW : round % 3 == 2 ? "return" : "exit";
                long millis = random.nextInt(round % 4 == 3 ? 600 : 60);
                run("round " + round, how, Long.toString(millis));
            }
        } finally {
            for (Process p : busy)
                p.destroyForcibly().waitFor();
        }
    }

    // A program's own shutdown hook that renders either draws, before the library closes, or is
    // refused with the library's message: it never waits for ever.
    @Test
    public void aShutdownHookThatRendersRunsOrIsRefused() throws Exception {
        for (String how : new String[] {"exit", "return"}) {
            String output = run(how + " with a rendering hook", how, "200", "hook");
            assertTrue(output, output.contains("hook: rendered")
                    || output.contains("hook: the library is closed: the virtual machine is shutting down"));
        }
    }

    // A library first used while the virtual machine shuts down is closed from the start: the
    // use raises the library's own exception, not an error of its class's start-up.
    @Test
    public void aLibraryFirstUsedInAShutdownHookIsClosed() throws Exception {
        String output = run("first use in a shutdown hook", "first");
        assertTrue(output, output.contains(
                "hook: java.lang.IllegalStateException: the library is closed: the virtual machine is shutting down"));
    }

    private static List<Process> startBusy() throws IOException {
        List<Process> busy = new ArrayList<>();
        for (int i = 0; i < BUSY; ++i)
            busy.add(new ProcessBuilder("taskset", "-c", "0", "sh", "-c", "while :; do :; done").start());
        return busy;
    }

    // What every thread of a program that does not end is doing: Java frames by jstack, native
    // ones by gdb where it is installed.
    private static String threadDump(long pid) throws Exception {
        String java = new File(System.getProperty("java.home"), "bin/jstack").getPath();
        return runFor(30, java, "-l", Long.toString(pid))
                + runFor(60, "gdb", "-batch", "-p", Long.toString(pid), "-ex", "thread apply all bt 30");
    }

    // The output of `command`, stopped after `seconds`; or why it could not start.
    private static String runFor(int seconds, String... command) throws Exception {
        File output = File.createTempFile("exit-threads", ".txt");
        try {
            Process p = new ProcessBuilder(command).redirectErrorStream(true).redirectOutput(output).start();
            if (!p.waitFor(seconds, TimeUnit.SECONDS))
                p.destroyForcibly().waitFor();
            return new String(Files.readAllBytes(output.toPath()));
        } catch (java.io.IOException e) {
            return command[0] + " did not run: " + e.getMessage() + "\n";
        } finally {
            output.delete();
        }
    }

    // Runs the program with `args`; checks its ending and returns its output.
    private static String run(String name, String... args) throws Exception {
        File errors = Files.createTempDirectory("exit-errors").toFile();
        List<String> command = new ArrayList<>();
        if (BUSY > 0) {
            command.add("taskset");
            command.add("-c");
            command.add("0");
        }
        command.add(new File(System.getProperty("java.home"), "bin/java").getPath());
        command.add("-Xcheck:jni");
        command.add("-XX:ErrorFile=" + errors + "/hs_err_%p.log");
        command.add("-XX:-CreateCoredumpOnCrash");
        for (String property : new String[] {"ombrix.scenebridge.library", "ombrix.test.data"})
            command.add("-D" + property + "=" + System.getProperty(property));
        command.add("-cp");
        command.add(System.getProperty("java.class.path"));
        command.add(ExitWhileRendering.class.getName());
        for (String arg : args)
            command.add(arg);
        File log = new File(errors, "output.txt");
        Process p = new ProcessBuilder(command).redirectErrorStream(true).redirectOutput(log).start();
        boolean ended = p.waitFor(120, TimeUnit.SECONDS);
        String threads = "";
        if (!ended) {
            threads = "\nthreads of the program that did not end:\n" + threadDump(p.pid());
            p.destroyForcibly().waitFor();
        }
        String output = new String(Files.readAllBytes(log.toPath())) + threads;
        String[] crashReports = errors.list((dir, file) -> file.startsWith("hs_err"));
        try {
            assertTrue(name + ": ended in time\n" + output, ended);
            assertEquals(name + ": crash reports\n" + output, 0, crashReports.length);
            assertFalse(name + ": a fatal error\n" + output, output.contains("fatal error"));
            assertFalse(name + ": LLVM\n" + output, output.contains("LLVM ERROR"));
            assertFalse(name + ": a JNI warning\n" + output, output.contains("WARNING in native method"));
            assertFalse(name + ": closed with a native inside\n" + output, output.contains("a native call still runs"));
            assertTrue(name + ": started\n" + output, output.contains("ending"));
            assertEquals(name + ": exit status\n" + output, 0, p.exitValue());
        } finally {
            for (File f : errors.listFiles())
                f.delete();
            errors.delete();
        }
        return output;
    }
}
