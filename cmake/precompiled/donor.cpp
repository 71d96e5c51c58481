// The target that compiles a precompiled header has no code of its own.
