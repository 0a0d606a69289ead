// The shrink benches' image: mixed data and zero runs of many lengths (from one byte to
// several MiB, at every alignment), written once and settled in the page cache, and a
// full copy of it (every zero written as data) made before each shrink.
#pragma once

#include "platform/ntdll/DosPath.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace bench {

inline std::vector<unsigned char> MixedContents(size_t size)
{
    constexpr size_t kMiB = 1048576;
    std::mt19937_64 random(42);
    std::vector<unsigned char> bytes(size, 0);
    const size_t runs[] = {1, 100, 511, 512, 513, 4096, 65536, 300000, kMiB, 4 * kMiB};
    size_t at = 0;
    while (at < size) {
        size_t data = std::min<size_t>(1 + random() % 262144, size - at);
        for (size_t i = 0; i < data; i += 8) {
            uint64_t word = random() | 0x0101010101010101ULL;  // no zero bytes inside data
            memcpy(&bytes[at + i], &word, std::min<size_t>(8, data - i));
        }
        at += data;
        at += std::min(runs[random() % std::size(runs)], size - at);
    }
    return bytes;
}

// Writes the file and syncs it: clean pages, so every run reads the same cached file.
inline void WriteSettledFile(const std::string& path, const std::vector<unsigned char>& contents)
{
    int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    if (fd < 0 ||
        write(fd, contents.data(), contents.size()) != static_cast<ssize_t>(contents.size()))
        abort();
    fsync(fd);
    close(fd);
}

// A full copy of from as to, synced.
inline void CopyWholeFile(const std::string& from, const std::string& to)
{
    int in = open(from.c_str(), O_RDONLY);
    int out = open(to.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    if (in < 0 || out < 0)
        abort();
    std::vector<char> buffer(4 * 1048576);
    ssize_t got;
    while ((got = read(in, buffer.data(), buffer.size())) > 0)
        if (write(out, buffer.data(), static_cast<size_t>(got)) != got)
            abort();
    fsync(out);
    close(out);
    close(in);
}

inline std::string WindowsPath(const std::string& unixPath)
{
    std::string dos;
    return platform::UnixPathToDos(unixPath, &dos) ? dos : unixPath;
}

}  // namespace bench
