/* A disk whose flushes are slow, as a phone's flash can be: preloaded into a run
 * (LD_PRELOAD=libslow_fsync.so), every fsync and fdatasync sleeps QP_FSYNC_MS milliseconds
 * (default 20) before doing the real one. At exit it tells on standard error how many of
 * them the main thread (the game's) made: each is a wait no frame should have. Run by
 * bench/slow_fsync.sh. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static atomic_int main_thread_syncs;
static atomic_int other_syncs;

__attribute__((destructor)) static void report(void) {
  fprintf(stderr, "slow_fsync: main thread %d syncs, other threads %d\n", atomic_load(&main_thread_syncs),
          atomic_load(&other_syncs));
}

static void slow_down(void) {
  if (gettid() == getpid())
    atomic_fetch_add(&main_thread_syncs, 1);
  else
    atomic_fetch_add(&other_syncs, 1);
  static long ms = -1;
  if (ms < 0) {
    const char* text = getenv("QP_FSYNC_MS");
    ms = text ? atol(text) : 20;
  }
  struct timespec pause = {ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&pause, &pause) != 0) {
  }
}

int fsync(int fd) {
  static int (*real)(int) = 0;
  if (!real) real = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
  slow_down();
  return real(fd);
}

int fdatasync(int fd) {
  static int (*real)(int) = 0;
  if (!real) real = (int (*)(int))dlsym(RTLD_NEXT, "fdatasync");
  slow_down();
  return real(fd);
}
