#pragma once

#include <cstdint>
#include <functional>
#include <string>

class IProgressSink;

// The walks of the database browser over the object-store databases. They
// report what they find as progress events (26 to 31, ProgressEvents.h) to
// one sink, which the browser registers while it is open. The record walk
// runs on a worker thread of its own; there is never more than one.

// Runs while a stop waits for the record walk: the walk's events may be
// waiting for the thread that stops it.
using DBWaitPump = std::function<void()>;

// nullptr unregisters.
void SetDBSink(IProgressSink* pSink);

// Event 26 for each database, then 27. False when the databases could not
// be listed (the last error says why).
[[nodiscard]] bool EnumerateDBs();
// Event 28 for each property of record nRecord of the named database.
// False when there is no such database or the store cannot be read.
[[nodiscard]] bool EnumDBProps(const std::string& name, uint32_t nRecord);
// Starts the record walk of the named database (events 29 to 31), first
// stopping a walk that still runs.
void EnumDBRecords(const std::string& name, const DBWaitPump& pump = {});

// Asks a running record walk to stop after its current record and waits
// for its end; no event of it follows.
void StopDBRecordWalk(const DBWaitPump& pump = {});
// Waits for the record walk to end by itself.
void WaitDBRecordWalk(const DBWaitPump& pump = {});
bool IsDBRecordWalkRunning();
