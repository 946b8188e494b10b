// File-system primitives of the engine and the processor. Paths are UTF-8 throughout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// Opens a regular file for binary reading. Anything else (a folder, a FIFO, a device, a socket)
// fails at once without blocking. Returns nullptr on any failure; the caller closes with fclose.
std::FILE* WUDOpenFile(const std::string& path);

// Reads up to count bytes at an absolute offset of the file beneath a stream, leaving the
// stream's buffer alone and needing no seek: readers that all read this way share one stream
// without disturbing each other. (POSIX leaves the stream's position alone too; Windows moves the
// handle's, so the stream's own reads and this do not mix.) Returns the bytes read, fewer at the
// end of the file or on an error, or -1 when no file lies beneath the stream (one over memory).
std::int64_t WUDReadAt(std::FILE* stream, void* destination, std::size_t count, std::uint64_t offset);

// True when the system takes the two paths for one name, as it compares file names: byte for byte
// on POSIX, where "A.wud" and "a.wud" are two files; on Windows without case, as
// WUDEqualsIgnoringCase compares ("C:\Lib\Demo.wud" and "c:\lib\DEMO.WUD"), with "/" and "\"
// alike. Decided by the system, not by probing the file system a path lies on.
bool WUDPathsEqual(const std::string& a, const std::string& b);

// True when the path names an existing folder (links followed).
bool WUDIsFolder(const std::string& path);

// Raises the process's limit of open files towards the wanted count, within the hard limit.
// Never lowers it. Returns the limit in force afterwards.
long WUDRaiseOpenFileLimit(long wanted);

// Full path of the loaded module (shared object or executable) that holds the given address;
// empty when it cannot be found.
std::string WUDModulePath(const void* addressInModule);

// A seed for the engine's random generator, different on every call and every run.
std::uint64_t WUDRandomSeed();
