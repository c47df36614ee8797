package javax.microedition.m3g;

import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.CountDownLatch;

// A program whose daemon threads render, load and call in while it ends: by System.exit the
// given milliseconds after its first frame began ("exit"), or by main returning then
// ("return"). With "hook" it also has a shutdown hook of its own that renders, and says how that
// went. "first" is a program that uses the library first in its own shutdown hook, after main
// returned, and says what that use raised.
// Usage: ExitWhileRendering exit|return MILLIS [hook]
//        ExitWhileRendering first
final class ExitWhileRendering {
    private ExitWhileRendering() {
    }

    public static void main(String[] args) throws Exception {
        if (args[0].equals("first")) {
            Runtime.getRuntime().addShutdownHook(new Thread(() -> {
                try {
                    new Group();
                    System.out.println("hook: made a Group");
                } catch (Throwable e) {
                    System.out.println("hook: " + e);
                }
            }));
            System.out.println("ending");
            return;
        }
        final boolean exit = args[0].equals("exit");
        final long millis = Long.parseLong(args[1]);
        final World world = Scenes.world("viewer");
        if (args.length > 2 && args[2].equals("hook"))
            Runtime.getRuntime().addShutdownHook(new Thread(() -> {
                // The render thread may hold the target a moment: the hook tries again then.
                for (int tries = 0; tries < 10_000; ++tries) {
                    try {
                        renderOnce(world, 0);
                        System.out.println("hook: rendered");
                        return;
                    } catch (IllegalStateException e) {
                        if (e.getMessage().startsWith("the library is closed")) {
                            System.out.println("hook: " + e.getMessage());
                            return;
                        }
                    }
                }
                System.out.println("hook: never had the target");
            }));
        final CountDownLatch firstFrame = new CountDownLatch(1);
        List<Runnable> work = new ArrayList<>();
        work.add(() -> {
            for (int time = 0;; time += 40) {
                firstFrame.countDown();
                renderOnce(world, time);
            }
        });
        work.add(() -> {
            for (int i = 0;; ++i)
                load(i % 2 == 0 ? "viewer" : "crowd");
        });
        for (int t = 0; t < 2; ++t)
            work.add(() -> {
                World own = new World();
                Group parent = new Group();
                own.addChild(parent);
                for (int i = 0;; ++i) {
                    Group child = new Group();
                    parent.addChild(child);
                    child.setTranslation(i, 0, 0);
                    parent.removeChild(child);
                }
            });
        for (Runnable body : work) {
            Thread thread = new Thread(() -> {
                try {
                    body.run();
                } catch (IllegalStateException e) {
                    // the library closed while the program ends
                }
            });
            thread.setDaemon(true);
            thread.start();
        }
        firstFrame.await();
        Thread.sleep(millis);
        System.out.println("ending");
        if (exit)
            System.exit(0);
    }

    static void renderOnce(World world, int time) {
        Graphics3D g3d = Graphics3D.getInstance();
        world.animate(time);
        g3d.bindTarget(world);
        try {
            g3d.render(world);
        } finally {
            g3d.releaseTarget();
        }
    }

    static void load(String scene) {
        try {
            Loader.load(Scenes.path(scene));
        } catch (java.io.IOException e) {
            throw new IllegalStateException(e);
        }
    }
}
