// The application's version line.
extern const char tessaroVersion[] = "Tessaro Studio 0.1";
