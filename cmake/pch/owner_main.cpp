// Compiles the shared precompiled header of test programs; the program itself is never run.
int main() { return 0; }
