// The donor of the precompiled headers compiles nothing of its own.
