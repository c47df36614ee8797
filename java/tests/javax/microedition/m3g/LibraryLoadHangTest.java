package javax.microedition.m3g;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertTrue;

import java.io.File;
import java.io.IOException;
import java.net.InetAddress;
import java.net.ServerSocket;
import java.net.Socket;
import java.nio.file.Files;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.TimeUnit;
import org.junit.Test;

// A program whose library's load never returns (the load opens the display, and this one
// accepts the connection and never answers) still ends while the load hangs: the shutdown waits
// for the load no longer than the close waits for a native inside. System.exit from another
// thread ends it with the exit's status, SIGTERM with 143. The exit comes once the load is
// known to wait on the display, and at moments from 0 to 100 ms after the first use began:
// before the load, while the library's classes start, or during the load.
public class LibraryLoadHangTest {
    @Test
    public void aProgramEndsWhileItsLibrarysLoadHangs() throws Exception {
        try (SilentDisplay display = new SilentDisplay()) {
            assertEquals("a daemon thread's first use, then System.exit(7)", 7, run(display, "exit"));
            for (String moment : new String[] {"0", "20", "100"})
                assertEquals("System.exit(7) " + moment + " ms after a daemon thread's first use began", 7,
                        run(display, "exit", moment));
            assertEquals("the main thread's first use, then SIGTERM", 143, run(display, "main"));
        }
    }

    // A display on the loopback that takes every connection and never says a word.
    private static final class SilentDisplay implements AutoCloseable {
        private final ServerSocket listener;
        private final List<Socket> connections = new ArrayList<>(); // guarded by this
        final int number;

        SilentDisplay() throws IOException {
            ServerSocket bound = null;
            int n = 40;
            for (; bound == null && n < 100; ++n) {
                try {
                    bound = new ServerSocket(6000 + n, 8, InetAddress.getLoopbackAddress());
                } catch (IOException taken) {
                    // the next number
                }
            }
            if (bound == null)
                throw new IOException("no free display number on the loopback");
            listener = bound;
            number = n - 1;
            Thread acceptor = new Thread(() -> {
                try {
                    for (;;) {
                        Socket connection = listener.accept();
                        synchronized (this) {
                            connections.add(connection);
                            notifyAll();
                        }
                    }
                } catch (IOException closed) {
                    // done
                }
            }, "silent display");
            acceptor.setDaemon(true);
            acceptor.start();
        }

        // Waits until more than `count` connections came; false after a minute.
        synchronized boolean awaitMoreThan(int count) throws InterruptedException {
            final long giveUp = System.nanoTime() + TimeUnit.MINUTES.toNanos(1);
            for (long left; connections.size() <= count && (left = giveUp - System.nanoTime()) > 0;)
                TimeUnit.NANOSECONDS.timedWait(this, left);
            return connections.size() > count;
        }

        synchronized int count() {
            return connections.size();
        }

        @Override
        public synchronized void close() throws IOException {
            listener.close();
            for (Socket connection : connections)
                connection.close();
        }
    }

    // Starts UseWhileTheLoadHangs with `how` on the silent display and returns its exit status.
    // Without a moment it is ended once its load is connected (by a line on its input, or
    // SIGTERM); with one, it ends itself then.
    private static int run(SilentDisplay display, String how, String... moment) throws Exception {
        List<String> arguments = new ArrayList<>();
        arguments.add(how);
        arguments.addAll(Arrays.asList(moment));
        List<String> command = ChildJvm.command(
                "-Dombrix.scenebridge.library=" + System.getProperty("ombrix.scenebridge.library"),
                UseWhileTheLoadHangs.class, arguments.toArray(new String[0]));
        File log = File.createTempFile("load-hangs", ".txt");
        try {
            ProcessBuilder builder = new ProcessBuilder(command).redirectErrorStream(true).redirectOutput(log);
            builder.environment().put("DISPLAY", "127.0.0.1:" + display.number);
            int before = display.count();
            Process p = builder.start();
            boolean connected = moment.length > 0 || display.awaitMoreThan(before);
            if (how.equals("main")) {
                p.destroy(); // SIGTERM
            } else if (moment.length == 0) {
                p.getOutputStream().write('\n');
                p.getOutputStream().flush();
            }
            boolean ended = p.waitFor(60, TimeUnit.SECONDS);
            if (!ended)
                p.destroyForcibly().waitFor();
            String output = new String(Files.readAllBytes(log.toPath()));
            assertTrue(how + ": the load connected to the display\n" + output, connected);
            assertTrue(how + ": ended while the load hangs\n" + output, ended);
            assertEquals(how + ": output\n" + output, "", output);
            return p.exitValue();
        } finally {
            log.delete();
        }
    }
}
