/*
 * Runs child processes, each with a pipe that carries its output back, under time limits. Start
 * and Fork both go through Launch, which makes the pipe and forks; after it pid is 0 in the child
 * and positive in the parent. The parent gathers output in out through PollOnce, for one process
 * or many at once, and Wait reaps the child and keeps its raw status for ExitCode. A positive pid
 * stands for a child not yet reaped and an fd of 0 or more for an open pipe; Drop ends both.
 */
#include "kit/Process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

static long long NowMs()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

// The end of a wait of ms milliseconds from now; -1 for none.
static long long Deadline(int ms)
{
    return ms < 0 ? -1 : NowMs() + ms;
}

// What is left of a deadline for poll: -1 for none, 0 once passed.
static int Left(long long deadline)
{
    if (deadline < 0)
        return -1;
    long long left = deadline - NowMs();
    return left <= 0 ? 0 : left > 100000 ? 100000 : (int)left;
}

// Waits at most ms for any of the processes' pipes and reads what came;
// a pipe at its end is closed.
static void PollOnce(const std::vector<Process *> &procs, int ms)
{
    std::vector<struct pollfd> fds;
    std::vector<Process *> of;
    for (Process *p : procs)
        if (p->fd >= 0) {
            fds.push_back({ p->fd, POLLIN, 0 });
            of.push_back(p);
        }
    if (fds.empty())
        return;
    if (poll(fds.data(), fds.size(), ms) <= 0)
        return;
    for (size_t i = 0; i < fds.size(); i++) {
        // poll can also report a hangup or an error, though only POLLIN was asked for; the read
        // then finds the remaining bytes, the end or the failure.
        if (!fds[i].revents)
            continue;
        char buf[65536];
        ssize_t n = read(of[i]->fd, buf, sizeof(buf));
        if (n > 0) {
            of[i]->out.append(buf, n);
        } else if (n == 0 || errno != EINTR) {
            close(of[i]->fd);
            of[i]->fd = -1;
        }
    }
}

Process::Process(Process &&o) noexcept
{
    *this = std::move(o);
}

Process &Process::operator=(Process &&o) noexcept
{
    if (this != &o) {
        // A child still held here is killed first. Clearing o's pid and fd below keeps its
        // destructor from killing the child that has moved.
        Drop();
        pid = o.pid;
        fd = o.fd;
        out = std::move(o.out);
        status = o.status;
        timedOut = o.timedOut;
        o.pid = -1;
        o.fd = -1;
    }
    return *this;
}

Process::~Process()
{
    Drop();
}

void Process::Drop()
{
    // The test matters: kill with 0 or -1 would signal a whole group of processes or more. The
    // waitpid keeps the killed child from staying a zombie.
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, NULL, 0);
        pid = -1;
    }
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

// The environment with the command's entries over this process's own.
static std::vector<std::string> Environment(const std::vector<std::string> &over)
{
    std::vector<std::string> env;
    for (char **e = environ; *e; e++) {
        const char *eq = strchr(*e, '=');
        // The length takes in the '=', so an override "PATH=x" replaces "PATH=/bin" but not
        // "PATHS=/bin".
        size_t len = eq ? (size_t)(eq - *e) + 1 : strlen(*e);
        bool replaced = false;
        for (const std::string &o : over)
            replaced = replaced || o.compare(0, len, *e, len) == 0;
        if (!replaced)
            env.push_back(*e);
    }
    env.insert(env.end(), over.begin(), over.end());
    return env;
}

bool Process::Start(const Command &cmd)
{
    if (pid > 0 || cmd.argv.empty())
        return false;
    // Everything the child needs is made before the fork.
    std::vector<std::string> envText = Environment(cmd.env);
    // These arrays hold pointers into cmd.argv and envText, not copies, so both must stay
    // unchanged until the exec.
    std::vector<char *> argv, envp;
    for (const std::string &a : cmd.argv)
        argv.push_back((char *)a.c_str());
    argv.push_back(NULL);
    for (const std::string &e : envText)
        envp.push_back((char *)e.c_str());
    envp.push_back(NULL);
    std::string noDir = "cannot enter " + cmd.dir + "\n", noRun = "cannot run " + cmd.argv[0] + "\n";
    bool search = cmd.argv[0].find('/') == std::string::npos;

    int w;
    if (!Launch(&w))
        return false;
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        // The copies dup2 makes survive the exec, while the pipe's own descriptors close there
        // through O_CLOEXEC.
        dup2(w, 1);
        dup2(cmd.errToo ? w : null, 2);
        // An ignored SIGINT would otherwise stay ignored across the exec.
        signal(SIGINT, SIG_DFL);
        if (!cmd.dir.empty() && chdir(cmd.dir.c_str()) != 0) {
            (void)!write(1, noDir.data(), noDir.size());
            _exit(127);
        }
        if (search)
            execvpe(argv[0], argv.data(), envp.data());
        else
            execve(argv[0], argv.data(), envp.data());
        (void)!write(1, noRun.data(), noRun.size());
        // Reached only when the exec failed. _exit skips the exit handlers and unflushed stdio
        // buffers copied from the parent.
        _exit(127);
    }
    return true;
}

bool Process::Fork(const std::function<int(int fd)> &body)
{
    int w;
    if (pid > 0 || !Launch(&w))
        return false;
    if (pid == 0)
        _exit(body(w));
    return true;
}

bool Process::Launch(int *w)
{
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0)
        return false;
    // A loaded machine can refuse a fork for a moment (a sanitizer build's
    // address space is large): try again for a while before giving up.
    pid = fork();
    // Up to 50 retries 100 ms apart, about 5 seconds in all; other errors fail at once.
    for (int tries = 0; pid < 0 && (errno == EAGAIN || errno == ENOMEM) && tries < 50; tries++) {
        usleep(100000);
        pid = fork();
    }
    if (pid < 0) {
        pid = -1;
        close(p[0]);
        close(p[1]);
        return false;
    }
    if (pid == 0) {
        close(p[0]);
        *w = p[1];
        return true;
    }
    // The parent must close its write end, or read would never report the end of the child's
    // output.
    close(p[1]);
    fd = p[0];
    return true;
}

bool Process::ReadUntil(const std::string &text, int ms)
{
    long long end = Deadline(ms);
    while (out.find(text) == std::string::npos) {
        if (fd < 0 || (end >= 0 && Left(end) == 0))
            return false;
        PollOnce({ this }, Left(end));
    }
    return true;
}

bool Process::ReadToEnd(int ms)
{
    long long end = Deadline(ms);
    while (fd >= 0) {
        if (end >= 0 && Left(end) == 0)
            return false;
        PollOnce({ this }, Left(end));
    }
    return true;
}

void Process::Signal(int sig)
{
    if (pid > 0)
        kill(pid, sig);
}

int Process::Wait(int ms)
{
    if (pid <= 0)
        return status;
    long long end = Deadline(ms);
    // Output is read before reaping, since a child blocked on a full pipe would never exit.
    ReadToEnd(ms);
    int st;
    pid_t got;
    // The pipe can close while the child still runs, so its exit is checked every 5 ms. Past the
    // deadline it is killed, and a blocking waitpid collects it.
    while ((got = waitpid(pid, &st, WNOHANG)) == 0 || (got < 0 && errno == EINTR)) {
        if (end >= 0 && Left(end) == 0) {
            kill(pid, SIGKILL);
            timedOut = true;
            got = waitpid(pid, &st, 0);
            break;
        }
        usleep(5000);
    }
    status = got == pid ? st : -1;
    pid = -1;
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
    return status;
}

int Process::ExitCode() const
{
    // A child that called exit(3) gives 3; one not yet waited for, or ended by a signal, gives -1.
    return pid <= 0 && status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Process RunCommand(const Command &cmd, int ms)
{
    Process p;
    if (p.Start(cmd))
        p.Wait(ms);
    return p;
}

std::vector<Process> RunCommands(const std::vector<Command> &cmds, int jobs, int ms)
{
    // Sized once and never grown, because running holds pointers into procs and p - procs.data()
    // is the index into ends.
    std::vector<Process> procs(cmds.size());
    std::vector<long long> ends(cmds.size(), -1);
    std::vector<Process *> running;
    size_t next = 0;
    while (next < cmds.size() || !running.empty()) {
        // jobs below 1 counts as 1, or the outer loop would never end. A command that fails to
        // start keeps its place in the result but never enters running.
        while (next < cmds.size() && (int)running.size() < (jobs < 1 ? 1 : jobs)) {
            if (procs[next].Start(cmds[next])) {
                ends[next] = Deadline(ms);
                running.push_back(&procs[next]);
            }
            next++;
        }
        // The 100 ms limit lets deadlines be checked even while no process writes.
        PollOnce(running, 100);
        for (size_t i = 0; i < running.size();) {
            Process *p = running[i];
            long long end = ends[p - procs.data()];
            if (p->fd < 0 || (end >= 0 && Left(end) == 0)) {
                p->Wait(end < 0 ? -1 : Left(end));
                running.erase(running.begin() + i);
            } else {
                i++;
            }
        }
    }
    return procs;
}

bool ReadAll(std::vector<Process> &procs, int ms)
{
    long long end = Deadline(ms);
    std::vector<Process *> all;
    for (Process &p : procs)
        all.push_back(&p);
    for (;;) {
        bool open = false;
        for (Process *p : all)
            open = open || p->fd >= 0;
        if (!open)
            return true;
        if (end >= 0 && Left(end) == 0)
            return false;
        // Polling the pipes together keeps a quiet process from holding up the others' output; the
        // children are not reaped here.
        PollOnce(all, Left(end));
    }
}
