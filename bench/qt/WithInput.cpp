// bench_with_input <file> <program> [arguments]: becomes the program (exec) with the file as its
// standard input, so that two programs timed through it each pay its small start alike.
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const int input = open(argv[1], O_RDONLY);
    if (input < 0 || dup2(input, STDIN_FILENO) < 0) {
        std::perror(argv[1]);
        return 2;
    }
    close(input);
    execv(argv[2], argv + 2);
    std::perror(argv[2]);
    return 127;
}
