// Compiles the shared precompiled header of its target; holds no code of its own.
