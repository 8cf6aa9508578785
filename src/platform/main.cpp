// Process entry point; the spine takes over from here.
int main() { return 0; }
