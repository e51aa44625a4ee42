/* The I/O floor of sniffing files by path: open each file of a list, read its first bytes,
 * close it, nothing else; optionally with a status query before the open, as a reader that must
 * keep from opening devices and FIFOs makes. Prints the seconds the loop took (the list is read
 * before the clock starts) and the number of files read.
 * Usage: io_floor LIST [MAX_BYTES]   (LIST: one path per line) */
#define _POSIX_C_SOURCE 200809L
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static double now_seconds(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

static double cpu_seconds(void) {
  struct timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

/* The loop for R's .C(), called through io_floor() of bench/floor.R and nothing else: paths,
 * their count, the byte limit (0: read to the end) and whether to query the status first in;
 * wall and CPU seconds, the number of files that could not be opened and the bytes read out.
 * Built into a shared library for bench/files.R and bench/r_layer.R, so that the floor runs in
 * the same process as sniff_files(). */
void io_floor_paths(char** paths, int* count, double* max_bytes, int* with_stat, double* seconds,
                    double* cpu, int* failed, double* bytes) {
  static unsigned char buffer[1 << 20];
  size_t limit = *max_bytes > 0 && *max_bytes < (double)sizeof buffer ? (size_t)*max_bytes
                                                                      : sizeof buffer;
  int whole = !(*max_bytes > 0);
  int bad = 0;
  double total = 0;
  double c0 = cpu_seconds();
  double t0 = now_seconds();
  for (int i = 0; i < *count; i++) {
    struct stat st;
    if (*with_stat && stat(paths[i], &st) != 0) {
      bad++;
      continue;
    }
    int fd = open(paths[i], O_RDONLY);
    if (fd < 0) {
      bad++;
      continue;
    }
    ssize_t n;
    do {
      n = read(fd, buffer, limit);
      if (n > 0) total += (double)n;
    } while (whole && n == (ssize_t)limit);
    close(fd);
  }
  *seconds = now_seconds() - t0;
  *cpu = cpu_seconds() - c0;
  *failed = bad;
  *bytes = total;
}

/* The clocks the R benchmarks time sniff_files() with, the same as the floor loop's: wall and
 * process CPU seconds (every thread), at nanosecond resolution where system.time() has 1-10 ms. */
void io_clocks(double* wall, double* cpu) {
  *wall = now_seconds();
  *cpu = cpu_seconds();
}

/* Drops the cached pages of each file (a cold read follows); the directory entries and inodes
 * stay cached. The number of files that could not be opened out. */
void io_evict_paths(char** paths, int* count, int* failed) {
  int bad = 0;
  for (int i = 0; i < *count; i++) {
    int fd = open(paths[i], O_RDONLY);
    if (fd < 0 || posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) != 0) bad++;
    if (fd >= 0) close(fd);
  }
  *failed = bad;
}

#ifndef IO_FLOOR_LIBRARY
int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: io_floor LIST [MAX_BYTES]\n");
    return 2;
  }
  size_t max_bytes = argc > 2 ? (size_t)strtoul(argv[2], NULL, 10) : 4096;
  FILE* list = fopen(argv[1], "r");
  if (!list) {
    perror(argv[1]);
    return 1;
  }
  char** paths = NULL;
  size_t count = 0, room = 0;
  char* line = NULL;
  size_t line_room = 0;
  ssize_t got;
  while ((got = getline(&line, &line_room, list)) > 0) {
    if (line[got - 1] == '\n') line[--got] = '\0';
    if (got == 0) continue;
    if (count == room) {
      room = room ? room * 2 : 1024;
      paths = realloc(paths, room * sizeof *paths);
      if (!paths) return 1;
    }
    paths[count++] = strdup(line);
  }
  free(line);
  fclose(list);

  unsigned char* buffer = malloc(max_bytes ? max_bytes : 1);
  if (!buffer) return 1;
  size_t failed = 0;
  unsigned long long bytes = 0;
  double t0 = now_seconds();
  for (size_t i = 0; i < count; i++) {
    int fd = open(paths[i], O_RDONLY);
    if (fd < 0) {
      failed++;
      continue;
    }
    ssize_t n = read(fd, buffer, max_bytes);
    if (n > 0) bytes += (unsigned long long)n;
    close(fd);
  }
  double elapsed = now_seconds() - t0;
  printf("files %zu failed %zu bytes %llu seconds %.6f\n", count, failed, bytes, elapsed);
  for (size_t i = 0; i < count; i++) free(paths[i]);
  free(paths);
  free(buffer);
  return failed ? 1 : 0;
}
#endif
