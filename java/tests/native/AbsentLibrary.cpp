// The dependency that NeedsAbsentLibrary's loader does not find.
extern "C" int ombrixAbsentDependency()
{
    return 0;
}
