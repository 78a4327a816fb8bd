// Reading a stream the program under test writes into (a FIFO, a socket, a pipe) while it writes.
#pragma once

#include <future>
#include <poll.h>
#include <string>
#include <unistd.h>

// Everything read from fd until the writer closes, read as it comes; "" after 10 s of silence.
// A FIFO opened for reading with O_NONBLOCK shows no input until a writer comes.
inline std::future<std::string> drainDescriptor(int fd) {
    return std::async(std::launch::async, [fd] {
        std::string bytes;
        for (;;) {
            pollfd wait = {fd, POLLIN, 0};
            if (poll(&wait, 1, 10000) <= 0) {
                return std::string();
            }
            char buffer[4096];
            ssize_t got = read(fd, buffer, sizeof buffer);
            if (got <= 0) {
                return bytes;
            }
            bytes.append(buffer, static_cast<std::size_t>(got));
        }
    });
}
