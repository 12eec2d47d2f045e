#pragma once
// A pulseaudio daemon of one test's own, with one null sink, for tests that measure what a
// program plays from its first sample on: the suite's shared daemon also carries what the tests
// running beside it play. What reaches the sink is recorded from its monitor (16-bit stereo at the
// sink's 44.1 kHz) and read as levels per 10 ms.
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace sorvel::test {

class PrivateSoundServer {
public:
    // Starts the daemon and waits until it answers; Running() tells whether it did.
    PrivateSoundServer();
    ~PrivateSoundServer();  // ends it
    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    bool Running() const { return running_; }
    // "unix:<socket>", as PULSE_SERVER or --server name it.
    QString Address() const;
    // The variables that lead a program started with them here, and nowhere else.
    QProcessEnvironment ClientEnvironment() const;

private:
    TempDir dir_;
    QProcess daemon_;
    bool running_ = false;
};

// Records the server's null sink from its construction until Stop. The recorder asks the server
// for latencyMs: a short one keeps the sink itself at that latency while it plays; a long one,
// as a recorder of a whole session has, leaves the sink at its own.
class MonitorRecording {
public:
    explicit MonitorRecording(const PrivateSoundServer& server, int latencyMs = 10);
    ~MonitorRecording();
    MonitorRecording(const MonitorRecording&) = delete;
    MonitorRecording& operator=(const MonitorRecording&) = delete;

    // True once the first recorded bytes came in (the monitor sends silence while nothing plays).
    bool Started() const { return started_; }
    // Milliseconds of sound recorded so far (what the server has handed over, up to its latency
    // behind the sink).
    double RecordedMs() const;
    // Ends the recording; the level of each 10 ms of it, in dBFS (RMS of both channels; digital
    // silence reads as kSilenceDb).
    std::vector<double> Stop();
    // The levels recorded so far, the recording going on.
    std::vector<double> Levels() const;

private:
    TempDir dir_;
    QProcess parec_;
    std::string file_;
    bool started_ = false;
};

inline constexpr double kSilenceDb = -120;
inline constexpr int kSinkRate = 44100;

// Levels per 10 ms of 16-bit stereo samples at kSinkRate.
std::vector<double> LevelsPer10Ms(const std::string& s16Stereo);

// What a recording says of a start: where the sound began, its steady level and its loudest
// 10 ms after it began.
struct StartLevels {
    int firstSound = -1;            // the first 10 ms above kSoundDb; -1 when none
    double steadyDb = kSilenceDb;   // the median from there to the end
    double loudestDb = kSilenceDb;  // from there to the end
    int loudestAt = -1;             // its 10 ms, counted from the start of the recording
};
inline constexpr double kSoundDb = -70;
StartLevels ReadStartLevels(const std::vector<double>& levels);

}  // namespace sorvel::test
