#pragma once
// What a process plays on the suite's sound server, as the server lists it.
#include <QProcess>
#include <QString>
#include <QStringList>

namespace sorvel::test {

// The playback streams (sink inputs) of process pid; -1 when the server could not be asked.
// server: the one to ask ("unix:<socket>"); empty asks the one the environment names.
inline int SinkInputsOf(qint64 pid, const QString& server = {})
{
    QProcess pactl;
    QStringList args = {"list", "sink-inputs"};
    if (!server.isEmpty()) args = QStringList{"--server", server} + args;
    pactl.start("pactl", args);
    if (!pactl.waitForFinished(5000)) return -1;
    return QString::fromUtf8(pactl.readAllStandardOutput())
        .count(QString("application.process.id = \"%1\"").arg(pid));
}

}  // namespace sorvel::test
