/* The floor for the benchmark: what one thread must at least do to create
 * the files of a tar, with nothing else around it. Each file costs one
 * exclusive create, one write, one futimens and one close; no owners,
 * modes, checks or output. With --twin every file is written a second time
 * beside itself, under its name with ".stm" appended, as `/do` does:
 *   --twin plain   the same four calls again;
 *   --twin whole   the way a file is written whole or not at all: an unnamed
 *                  file in the directory (O_TMPFILE), written, linked under
 *                  its name, closed, then dated by its path.
 * With --threads T the directories are made first, then the files are
 * split into T runs of consecutive files, each written by a thread of its
 * own: the least T threads can do.
 * Usage: floor TAR DIR [--twin plain|whole] [--threads T]   (DIR is made
 * current first, as tar -C does)
 * Only what bench/make_library.py writes is understood: a GNU or ustar tar
 * of directories and regular files with names of at most 100 bytes. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

enum twin { TWIN_NONE, TWIN_PLAIN, TWIN_WHOLE };

static void fail(const char *what, const char *path) {
  fprintf(stderr, "floor: %s %s: %s\n", what, path, strerror(errno));
  exit(1);
}

static unsigned long long octal(const char *field, size_t width) {
  unsigned long long value = 0;
  for (size_t i = 0; i < width && field[i] >= '0' && field[i] <= '7'; ++i)
    value = value * 8 + (unsigned)(field[i] - '0');
  return value;
}

static void plain_file(const char *path, const char *data, size_t size, const struct timespec times[2]) {
  int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) fail("create", path);
  if (write(fd, data, size) != (ssize_t)size) fail("write", path);
  if (futimens(fd, times) != 0) fail("date", path);
  if (close(fd) != 0) fail("close", path);
}

static void whole_file(const char *dir, const char *path, const char *data, size_t size,
                       const struct timespec times[2]) {
  int fd = open(dir, O_WRONLY | O_TMPFILE | O_CLOEXEC, 0666);
  if (fd < 0) fail("create unnamed file in", dir);
  if (write(fd, data, size) != (ssize_t)size) fail("write", path);
  if (linkat(fd, "", AT_FDCWD, path, AT_EMPTY_PATH) != 0) {
    char proc[64];
    snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    if (linkat(AT_FDCWD, proc, AT_FDCWD, path, AT_SYMLINK_FOLLOW) != 0) fail("link", path);
  }
  if (close(fd) != 0) fail("close", path);
  if (utimensat(AT_FDCWD, path, times, 0) != 0) fail("date", path);
}

struct file {
  const char *header;
};

struct run {
  const struct file *files;
  size_t count;
  enum twin twin;
};

static void write_file(const char *header, enum twin twin) {
  char name[101 + 4];
  memcpy(name, header, 100);
  name[100] = '\0';
  const size_t size = (size_t)octal(header + 124, 12);
  const struct timespec times[2] = {{0, UTIME_OMIT}, {(time_t)octal(header + 136, 12), 0}};
  const char *data = header + 512;
  plain_file(name, data, size, times);
  if (twin == TWIN_NONE) return;
  char dir[101];
  const char *slash = strrchr(name, '/');
  snprintf(dir, sizeof dir, "%.*s", slash ? (int)(slash - name) : 1, slash ? name : ".");
  strcat(name, ".stm");
  if (twin == TWIN_PLAIN)
    plain_file(name, data, size, times);
  else
    whole_file(dir, name, data, size, times);
}

static void *write_run(void *argument) {
  const struct run *run = argument;
  for (size_t i = 0; i < run->count; ++i) write_file(run->files[i].header, run->twin);
  return NULL;
}

int main(int argc, char **argv) {
  enum twin twin = TWIN_NONE;
  long threads = 1;
  int usage = argc < 3;
  for (int i = 3; i + 1 < argc && !usage; i += 2) {
    if (strcmp(argv[i], "--twin") == 0)
      twin = strcmp(argv[i + 1], "whole") == 0 ? TWIN_WHOLE : TWIN_PLAIN;
    else if (strcmp(argv[i], "--threads") == 0)
      threads = strtol(argv[i + 1], NULL, 10);
    else
      usage = 1;
  }
  if (usage || argc % 2 == 0 || threads < 1) {
    fprintf(stderr, "usage: floor TAR DIR [--twin plain|whole] [--threads T]\n");
    return 2;
  }

  int tar = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (tar < 0) fail("open", argv[1]);
  struct stat status;
  if (fstat(tar, &status) != 0) fail("stat", argv[1]);
  const char *base = mmap(NULL, (size_t)status.st_size, PROT_READ, MAP_PRIVATE, tar, 0);
  if (base == MAP_FAILED) fail("map", argv[1]);
  if (chdir(argv[2]) != 0) fail("enter", argv[2]);

  struct file *files = malloc(((size_t)status.st_size / 1024 + 1) * sizeof *files);
  size_t count = 0;
  for (size_t at = 0; at + 512 <= (size_t)status.st_size;) {
    const char *header = base + at;
    if (header[0] == '\0') break; /* the two zero blocks at the end */
    const size_t size = (size_t)octal(header + 124, 12);
    const char type = header[156];
    if (type == '5') {
      char name[101];
      memcpy(name, header, 100);
      name[100] = '\0';
      size_t length = strlen(name);
      if (length > 0 && name[length - 1] == '/') name[length - 1] = '\0';
      if (mkdir(name, 0777) != 0 && errno != EEXIST) fail("make directory", name);
    } else if (type == '0' || type == '\0') {
      if (threads == 1)
        write_file(header, twin);
      else
        files[count++].header = header;
    } else {
      fprintf(stderr, "floor: entry type '%c' of a member is not understood\n", type);
      return 1;
    }
    at += 512 + (size + 511) / 512 * 512;
  }
  if (threads > 1) {
    pthread_t *ids = malloc((size_t)threads * sizeof *ids);
    struct run *runs = malloc((size_t)threads * sizeof *runs);
    for (long t = 0; t < threads; ++t) {
      const size_t first = count * (size_t)t / (size_t)threads;
      const size_t end = count * (size_t)(t + 1) / (size_t)threads;
      runs[t] = (struct run){files + first, end - first, twin};
      if (pthread_create(&ids[t], NULL, write_run, &runs[t]) != 0) fail("start a thread for", argv[1]);
    }
    for (long t = 0; t < threads; ++t) pthread_join(ids[t], NULL);
  }
  return 0;
}
