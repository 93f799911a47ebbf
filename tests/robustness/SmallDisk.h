#pragma once

// A small tmpfs mounted on a temporary folder, to make a disk that fills up. Needs
// root (CAP_SYS_ADMIN); Available() says why not otherwise. The test program calls
// PrivateMounts() first thing in main, while it has one thread, so that its mounts
// are seen by no other process and vanish with it even if it crashes.
#include <QString>
#include <QTemporaryDir>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

class SmallDisk {
public:
    // Moves the process into a mount namespace of its own. Call before any thread starts.
    static void PrivateMounts()
    {
        if (::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0)
            (void)::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
    }

    explicit SmallDisk(qint64 bytes)
    {
        if (::geteuid() != 0) {
            m_why = QStringLiteral("mounting a small tmpfs needs root; run this test as root to fill a disk");
            return;
        }
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
        if (::mount("ostrevin-small-disk", m_dir.path().toLocal8Bit().constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    options.constData()) != 0) {
            m_why =
                QStringLiteral("mounting a small tmpfs failed (%1); the test needs the right to mount (CAP_SYS_ADMIN)")
                    .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        m_mounted = true;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            (void)::umount2(m_dir.path().toLocal8Bit().constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Available() const { return m_mounted; }
    QString WhyNot() const { return m_why; }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_why;
};
