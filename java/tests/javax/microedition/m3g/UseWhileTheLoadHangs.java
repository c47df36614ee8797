package javax.microedition.m3g;

import java.io.IOException;

// A program that uses the API while the library's load hangs, and ends meanwhile: "exit" uses it
// first on a daemon thread and calls System.exit(7) from main once a line comes on standard
// input, or MILLISECONDS after the thread started where given; "main" uses it first on the main
// thread, to be ended by a signal.
// Usage: UseWhileTheLoadHangs exit [MILLISECONDS] | main
final class UseWhileTheLoadHangs {
    private UseWhileTheLoadHangs() {
    }

    public static void main(String[] args) throws IOException, InterruptedException {
        if (args[0].equals("main")) {
            new Group();
            return;
        }
        Thread user = new Thread(Group::new, "first use");
        user.setDaemon(true);
        user.start();
        if (args.length > 1)
            Thread.sleep(Long.parseLong(args[1]));
        else
            System.in.read();
        System.exit(7);
    }
}
