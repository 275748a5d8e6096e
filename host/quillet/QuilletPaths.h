#pragma once

#include <string>

// The native names that the main program's devices hand to the I/O processor, and the host folders they stand for.
//
// A native name is "\\DIR\\FILE.EXT;1" on the disc (a name without a device; "cdrom0:" may lead it) or
// "device:dir/file" on another device of the I/O processor. The disc is the disc folder (host/cdvd) and is never
// written; other devices exist only when mapped to a host folder, and those may be written. Elements are found
// without regard to case (an exact match wins), the version suffix ";1" is dropped, and '\\' and '/' both separate.
//
// Nothing may leave the folder: a name with a ".." element, a name that carries a second device or (off the disc) no
// device at all, and a name that reaches out of the folder through a symbolic link are refused and reported on the
// debug console as "(Quillet) Refused path "...": <why>".

enum class QuilletPathResult
{
    Ok,
    // Not there (or an unknown device).
    Missing,
    // Refused and reported.
    Refused,
};

struct QuilletHostPath
{
    // The host path, with every link inside the folder resolved.
    std::string mPath;
    // The folder the name lies in, links resolved.
    std::string mRoot;
    bool mWritable = false;
    bool mOnDisc = false;
};

// media: the record's medium (1 the disc, 0 others). With lastMayBeMissing, a missing last element is no failure
// (a file or directory about to be made); its parent must exist.
[[nodiscard]] QuilletPathResult QuilletResolvePath(const char* native, int media, bool lastMayBeMissing,
                                                   QuilletHostPath& out);

// Maps a native device ("host0:") to a writable host folder; a null or empty folder removes the mapping. "cdrom0:"
// cannot be mapped: it is always the disc.
void QuilletMapFolder(const char* device, const char* folder);
void QuilletUnmapFolders();

// True when the host path is the folder or lies below it (both without links).
bool QuilletIsInside(const std::string& path, const std::string& folder);

// A name as reports show it: control bytes as \xNN, cut when long. (The host layers lie below the engine's own
// PrintableText, so the file module keeps this one.)
std::string QuilletPrintable(const char* native);

// Writes "(Quillet) <text>\n" to the debug console.
void QuilletReport(const char* format, ...) __attribute__((format(printf, 1, 2)));
