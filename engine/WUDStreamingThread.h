// Engine start and stop, and the process-wide streaming thread shared by every instrument. The
// first instrument to start the engine starts the thread and builds the lookup tables; the last one
// to stop it ends the thread by a quit flag, a wake-up and a join. Streaming voices wake the thread
// through a counting semaphore, and on each wake-up it serves every registered client in
// registration order. The engine's lock guards the client list, the reference count and the
// thread: a client is never served after WUDRemoveThreadClient has returned. The engine itself is
// made for the first client (a registration or a start) and freed once the last has left and its
// thread has been joined, so that unloading the plug-in leaves none of it behind; a client arriving
// later gets a new one.
#pragma once

#include <chrono>
#include <cstdint>

class WUDThreadClient;

// Reference-counted: the first start creates the thread and builds the lookup tables; the last stop
// ends and joins the thread. A stop without a start is ignored.
void WUDStartEngine();
void WUDStopEngine();

// Appends a client to the list the thread serves. Waits for a service pass in progress to end.
// False when the list cannot grow (allocation failure) or the client is null.
bool WUDAddThreadClient(WUDThreadClient* client);
// Removes the first occurrence of a client, keeping the order of the rest; absent clients are
// ignored. On return no pass is serving the client and none ever will again.
void WUDRemoveThreadClient(WUDThreadClient* client);

// One more service pass is wanted. Never blocks and never allocates, so the audio thread may call
// it; wake-ups beyond the semaphore's maximum of 999 outstanding are dropped, and so are those
// that find no engine.
void WUDWakeThread();

// Whether the streaming thread exists (started and not yet joined).
bool WUDIsStreamingThreadRunning();
// Whether the engine exists: from its first client until its last has left.
bool WUDHasEngine();

// Chunk fills published so far, process-wide: a waiter reads it before it looks at its chunk.
std::uint64_t WUDChunkFillCount();
// The streaming thread, after publishing a fill: wakes the waiters.
void WUDChunkFilled();
// Waits until a fill is published after the count seen was read, or the time-out passes; false
// on the time-out. Only offline renders wait here (MChunkStream).
bool WUDWaitForChunkFill(std::uint64_t seen, std::chrono::microseconds timeout);
