// The check for a newer version. Off unless the options name the version file's address; the
// file is fetched over HTTPS on a background thread with a time and size limit and is only ever
// read as text.
#pragma once
#include <string>
#include <vector>

// The built-in version line: "Version: ", the program's version and the build date as yymmdd.
extern const wchar_t* const version;
extern bool forceCheackVersion;   // a manual check also reports "up to date" and failures
// The product's online help and download pages, set by the build; empty when it names none.
extern std::wstring helpPageAddress;
extern std::wstring downloadPageAddress;
// The update check can run: the options name an HTTPS version file.
bool updateCheckAvailable();

// Starts a download of the version file; forced by the menu's manual check.
void CheackVersion(bool force);
// Starts the download; a download that cannot start reports failure at once.
void downloadVersion();
// Evaluates the downloaded "version.ini" in the profile folder (true) or a failed download; a newer
// version opens the notice, window 41.
void macCheckVersion(bool downloaded);
// Called every frame by the interface: at most one automatic check per run, at a random idle moment.
void CheckFromInet();
// Called every tick: hands a finished download to macCheckVersion on the main thread.
void updatePoll();
// Stops a running download and joins its thread (shutdown).
void updateStop();

// The first line of a version file agrees with the built-in line in its first 19 characters.
bool versionLineIsCurrent(const std::wstring& firstLine);
// The argument list of the download (no shell): HTTPS only, 60 s, at most 4 KiB.
std::vector<std::string> versionDownloadArgs(const std::string& url, const std::string& target);
constexpr long kVersionFileMaxBytes = 4096;
