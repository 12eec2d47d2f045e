#pragma once
// What a process plays on the suite's sound server, as the server lists it.
#include <QProcess>
#include <QString>

namespace sorvel::test {

// The playback streams (sink inputs) of process pid; -1 when the server could not be asked.
inline int SinkInputsOf(qint64 pid)
{
    QProcess pactl;
    pactl.start("pactl", {"list", "sink-inputs"});
    if (!pactl.waitForFinished(5000)) return -1;
    return QString::fromUtf8(pactl.readAllStandardOutput())
        .count(QString("application.process.id = \"%1\"").arg(pid));
}

}  // namespace sorvel::test
