// The thread services the worker pool is built on -- create, terminate, wait
// for the end, close and sleep -- over POSIX threads.
//
// Terminating a thread is pthread_cancel followed by pthread_join. A thread
// can be stopped at any instruction only inside a stretch it has opened with
// allowTerminationAnywhere(); elsewhere it stops at its next sleep. Code that
// runs inside such a stretch must own nothing (no object with a destructor)
// and must not be noexcept: the thread is unwound from wherever it happens to
// be, and a forced unwind through a noexcept frame ends the process.
#pragma once

#include <pthread.h>

#include <cstdint>

namespace sennac {

// A thread's body: its argument in, its exit code out.
using ThreadBody = uint32_t (*)(void* argument);

struct ThreadHandle {
    pthread_t thread{};
    bool joinable = false;  // a thread exists that has not been waited for yet
};

// Starts body(argument) on a new thread with the default attributes. On
// failure returns false and leaves handle not joinable.
bool createThread(ThreadBody body, void* argument, ThreadHandle& handle, uint32_t& threadId);

// Stops the thread wherever termination is allowed and waits until it has
// ended. Nothing happens for a handle without a thread.
void terminateThread(ThreadHandle& handle);

// Waits until the thread has ended on its own.
void waitForThread(ThreadHandle& handle);

// Forgets a thread that has been waited for; the wait already released all
// it held, so nothing is left to free.
void closeThreadHandle(ThreadHandle& handle);

void sleepMilliseconds(uint32_t milliseconds);

// Opens and closes, on the calling thread, a stretch in which terminateThread
// stops it at once, wherever it is.
void allowTerminationAnywhere();
void allowTerminationAtSleepOnly();

// A host thread inside an export must not be cancelled by its own program at
// one of our sleeps or waits: the unwind would run into the export's
// exception barrier. These hold such a cancellation back until the export
// returns.
int holdCallerCancellation();
void releaseCallerCancellation(int previousState);

// Counters of the threads started here, for tests: every thread ever
// created, and those still alive: not yet returned from their body, and when
// terminated, not yet waited for.
uint64_t threadsCreated();
uint64_t threadsAlive();

// The sleeps the calling thread has asked for, in milliseconds: how long a
// wait was meant to last, however long the machine took to run it.
uint64_t millisecondsSleptOnThisThread();

}  // namespace sennac
