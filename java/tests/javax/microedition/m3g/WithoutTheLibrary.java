package javax.microedition.m3g;

// A program that goes on without 3D when the library does not load: it uses the API twice and
// says what each use raised, then ends by main returning ("return") or by System.exit ("exit").
// "hook" uses the API first in a shutdown hook of its own, after main returned.
// Usage: WithoutTheLibrary return|exit|hook
final class WithoutTheLibrary {
    private WithoutTheLibrary() {
    }

    public static void main(String[] args) {
        if (args[0].equals("hook")) {
            Runtime.getRuntime().addShutdownHook(new Thread(() -> System.out.println("hook: " + use())));
            System.out.println("ending");
            return;
        }
        System.out.println("first: " + use());
        System.out.println("second: " + use());
        System.out.println("ending");
        if (args[0].equals("exit"))
            System.exit(0);
    }

    // What a use of the API raised.
    private static String use() {
        try {
            new Group();
            return "no error";
        } catch (LinkageError e) {
            return e.getClass().getName();
        }
    }
}
