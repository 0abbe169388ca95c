#include "server/admin/secret.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace orvel::server {

namespace {

constexpr qsizetype kLongest = 65536;  // more is no password

// Reads `fd` up to its first line end (or to its end); the line without it.
QByteArray readLine(int fd)
{
    QByteArray line;
    char c;
    for (ssize_t n; line.size() < kLongest && (n = ::read(fd, &c, 1)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw std::runtime_error(std::string("cannot read: ") + std::strerror(errno));
        if (c == '\n')
            break;
        line.append(c);
    }
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

QString nonEmpty(const QByteArray &line, const std::string &source)
{
    if (line.isEmpty())
        throw std::runtime_error(source + ": the first line is empty");
    return QString::fromUtf8(line);
}

// Turns the terminal's echo off for as long as it lives.
class EchoOff {
public:
    explicit EchoOff(int fd) : fd_(fd), on_(tcgetattr(fd, &saved_) == 0)
    {
        if (on_) {
            termios quiet = saved_;
            quiet.c_lflag &= ~tcflag_t(ECHO);
            tcsetattr(fd_, TCSAFLUSH, &quiet);
        }
    }
    ~EchoOff()
    {
        if (on_)
            tcsetattr(fd_, TCSAFLUSH, &saved_);
    }
    EchoOff(const EchoOff &) = delete;
    EchoOff &operator=(const EchoOff &) = delete;

private:
    int fd_;
    termios saved_{};
    bool on_;
};

// One line from the terminal, its echo off already (so that nothing typed after
// the prompt is flushed or shown).
QByteArray ask(const std::string &prompt)
{
    std::fprintf(stderr, "%s", prompt.c_str());
    std::fflush(stderr);
    const QByteArray line = readLine(STDIN_FILENO);
    std::fprintf(stderr, "\n");  // the user's own was not echoed
    return line;
}

}  // namespace

QString readSecretFile(const QString &path)
{
    const std::string name = path.toStdString();
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        throw std::runtime_error("cannot read " + name + ": " + std::strerror(errno));
    struct stat st {};
    std::string fault;
    QByteArray line;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        fault = " is not a regular file";
    else if (st.st_mode & (S_IRWXG | S_IRWXO))
        fault = " may be read or changed by others: give it mode 0600";
    else if (st.st_uid != geteuid())
        fault = " must belong to the user the server runs as";
    else
        line = readLine(fd);
    ::close(fd);
    if (!fault.empty())
        throw std::runtime_error(name + fault);
    return nonEmpty(line, name);
}

QString readSecretInput(const std::string &prompt)
{
    if (!isatty(STDIN_FILENO))
        return nonEmpty(readLine(STDIN_FILENO), "standard input");
    EchoOff quiet(STDIN_FILENO);
    const QByteArray first = ask(prompt);
    if (first.isEmpty())
        throw std::runtime_error("no password given");
    if (ask("Again: ") != first)
        throw std::runtime_error("the two passwords differ");
    return QString::fromUtf8(first);
}

}  // namespace orvel::server
