// Gives the test precompiled-header target a translation unit to build from.
int main() { return 0; }
