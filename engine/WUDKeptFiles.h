// Sample files that streamed zones keep open between chunk reads, so that a chunk costs a seek and
// a read rather than an open, a walk of the file's chunks and a close. They are held to half of
// the process's open-file limit, leaving the rest to the host and the rest of the plug-in; a zone
// that finds no room left opens and closes its file for every chunk, as before.
#pragma once

// True when one more file may stay open; the caller gives it back with WUDReturnKeptFile once the
// file is closed. Any thread.
bool WUDTakeKeptFile();
void WUDReturnKeptFile();
// Files kept open now, process-wide.
int WUDKeptFileCount();
