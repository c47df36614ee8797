// A library that needs another the loader cannot find (built into a folder of its own, and
// linked without a path to it): its load fails as that of a library with a missing dependency.
extern "C" int ombrixAbsentDependency();

extern "C" int ombrixNeedsAbsentLibrary()
{
    return ombrixAbsentDependency();
}
