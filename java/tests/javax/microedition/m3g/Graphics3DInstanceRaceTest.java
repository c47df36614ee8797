package javax.microedition.m3g;

import static org.junit.Assert.assertEquals;

import java.io.File;
import java.util.ArrayList;
import java.util.HashSet;
import java.util.List;
import java.util.Set;
import java.util.concurrent.CyclicBarrier;
import org.junit.Test;

// Graphics3D.getInstance() is one object however many threads ask for it first. The instance is
// made once per JVM, so each try is a JVM of its own whose eight threads ask at once.
public class Graphics3DInstanceRaceTest {
    private static final int JVMS = 24;
    private static final int AT_ONCE = 6;

    // One try: prints how many different instances the threads got.
    public static void main(String[] args) throws Exception {
        final int threads = 8;
        CyclicBarrier start = new CyclicBarrier(threads);
        Graphics3D[] got = new Graphics3D[threads];
        List<Thread> running = new ArrayList<>();
        NativeLibrary.load();
        for (int t = 0; t < threads; ++t) {
            final int index = t;
            running.add(new Thread(() -> {
                try {
                    start.await();
                } catch (Exception e) {
                    throw new IllegalStateException(e);
                }
                got[index] = Graphics3D.getInstance();
            }));
        }
        running.forEach(Thread::start);
        for (Thread thread : running)
            thread.join();
        Set<Graphics3D> distinct = new HashSet<>();
        for (Graphics3D g : got)
            distinct.add(g);
        System.out.println("instances: " + distinct.size());
    }

    @Test
    public void threadsAskingFirstGetOneInstance() throws Exception {
        String java = System.getProperty("java.home") + File.separator + "bin" + File.separator + "java";
        List<String> command = new ArrayList<>();
        command.add(java);
        command.add("-Dombrix.scenebridge.library=" + System.getProperty("ombrix.scenebridge.library"));
        command.add("-cp");
        command.add(System.getProperty("java.class.path"));
        command.add(Graphics3DInstanceRaceTest.class.getName());
        List<String> results = new ArrayList<>();
        for (int done = 0; done < JVMS; done += AT_ONCE) {
            List<Process> batch = new ArrayList<>();
            for (int i = 0; i < AT_ONCE; ++i)
                batch.add(new ProcessBuilder(command).redirectErrorStream(true).start());
            for (Process process : batch) {
                String output = new String(process.getInputStream().readAllBytes()).trim();
                process.waitFor();
                results.add(output.substring(output.lastIndexOf('\n') + 1));
            }
        }
        List<String> expected = new ArrayList<>();
        for (int i = 0; i < JVMS; ++i)
            expected.add("instances: 1");
        assertEquals(expected, results);
    }
}
