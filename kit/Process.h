// The kit's processes: programs and forks with their environment, folder, deadline and output.
#ifndef KIT_PROCESS_H
#define KIT_PROCESS_H

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

struct Command {
    std::vector<std::string> argv;   // argv[0]: the program, found on PATH when it has no '/'
    std::vector<std::string> env;    // "NAME=value" entries over this process's environment
    std::string dir;                 // the working folder; empty: this one
    bool errToo = false;             // standard error joins the output; else it goes nowhere
};

// A child whose standard output (or, for a fork, the descriptor its
// function is given) comes back through a pipe. A child still running
// when its Process goes is killed.
class Process {
public:
    pid_t pid = -1;         // while it runs
    int fd = -1;            // the pipe, until its end is read
    std::string out;        // what it has written so far
    int status = -1;        // its wait status, once Wait has seen it end
    bool timedOut = false;  // Wait killed it at its deadline

    Process() {}
    Process(Process &&other) noexcept;
    Process &operator=(Process &&other) noexcept;
    Process(const Process &) = delete;
    Process &operator=(const Process &) = delete;
    ~Process();

    // Standard input is /dev/null, SIGINT is back to its default (a shell's
    // background job starts with it ignored). False when it cannot start;
    // a program that cannot be run ends with status 127 and says why.
    bool Start(const Command &cmd);
    // Runs body(fd) in a fork of this process, which then ends with body's
    // result as its exit status; what it writes to fd is the output.
    bool Fork(const std::function<int(int fd)> &body);

    // Reads until the output holds text (true), or until the end of the
    // output or ms milliseconds (false). ms < 0: no deadline.
    bool ReadUntil(const std::string &text, int ms);
    // Reads to the end of the output; false when ms pass first.
    bool ReadToEnd(int ms);
    void Signal(int sig);
    // Reads to the end and waits for the child; one still running after ms
    // is killed. The wait status.
    int Wait(int ms);
    // The exit status once it ended by itself, or -1.
    int ExitCode() const;

private:
    void Drop();   // kills a child still running, closes the pipe
    // Makes the pipe and forks: the child (pid 0) gets the writing end in
    // *w, this process keeps the reading end.
    bool Launch(int *w);
};

// Runs a command to its end, or kills it after ms (default: five minutes).
Process RunCommand(const Command &cmd, int ms = 300000);

// Runs the commands, at most jobs at once, each to its end or killed ms
// after its start; the results in the order of the commands.
std::vector<Process> RunCommands(const std::vector<Command> &cmds, int jobs = 16, int ms = 300000);

// Reads the output of every process to its end, all at once so that none
// blocks on a full pipe; false when ms pass first.
bool ReadAll(std::vector<Process> &procs, int ms);

#endif
