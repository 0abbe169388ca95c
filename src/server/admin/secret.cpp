#include "server/admin/secret.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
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

}  // namespace orvel::server
