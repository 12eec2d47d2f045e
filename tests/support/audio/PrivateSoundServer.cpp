/*
 * Runs a pulseaudio daemon and a parec recorder as child processes and turns what they record into
 * loudness figures. The server has to be up before a recording is made, because the recorder
 * connects to its socket while being constructed. The sound passes through a file in a temporary
 * folder, which is read back whole for each reading of the levels. A daemon or recorder that does
 * not come up shows in Running() or Started(), so a test asks those before it measures.
 */
#include "support/audio/PrivateSoundServer.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>

#include <QProcess>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>

#include "support/qt/QtWait.h"

namespace sorvel::test {
namespace {

// A child of the test ends with the test, also one that crashed or was killed: a daemon left
// behind would otherwise run on for good.
void EndsWithTheTest(QProcess& child)
{
    // The modifier runs in the child between fork and exec, so it has to be set before start().
    // The kernel ties the signal to the thread that forked, not to the whole process.
    child.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

// Ends a child of the test: asked first, then made to.
void EndChild(QProcess& child)
{
    if (child.state() == QProcess::NotRunning) return;
    child.terminate();
    if (!child.waitForFinished(5000)) {
        child.kill();
        child.waitForFinished(5000);
    }
}

bool Answers(const QString& address)
{
    QProcess pactl;
    pactl.start("pactl", {"--server", address, "info"});
    // A process that crashed has no meaningful exit code, hence the check of the exit status
    // first.
    return pactl.waitForFinished(5000) && pactl.exitStatus() == QProcess::NormalExit &&
           pactl.exitCode() == 0;
}

}  // namespace

PrivateSoundServer::PrivateSoundServer()
{
    const std::string run = dir_.Path() + "run";
    std::filesystem::create_directories(run);
    ::chmod(run.c_str(), 0700);
    // Nothing of the daemon's reaches the suite's daemon, the desktop's, the session bus or the
    // display.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString r = QString::fromStdString(run);
    env.insert("XDG_RUNTIME_DIR", r);
    env.insert("PULSE_RUNTIME_PATH", r + "/pulse");
    env.insert("PULSE_STATE_PATH", r + "/state");
    env.insert("PULSE_COOKIE", r + "/cookie");
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + r + "/no-session-bus");
    env.remove("PULSE_SERVER");
    env.remove("DISPLAY");
    daemon_.setProcessEnvironment(env);
    EndsWithTheTest(daemon_);
    daemon_.setStandardOutputFile(QProcess::nullDevice());
    daemon_.setStandardErrorFile(QProcess::nullDevice());
    // With -n no default script is loaded, so the two modules named here are all there is. Staying
    // in the foreground keeps the daemon the very process that daemon_ watches and ends. Anonymous
    // access spares clients the cookie, and the socket path has to match Address().
    daemon_.start("pulseaudio",
                  {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                   QString::fromStdString("--log-target=file:" + dir_.Path() + "pulseaudio.log"),
                   "--load=module-null-sink",
                   "--load=module-native-protocol-unix auth-anonymous=1 socket=" + r + "/native"});
    // The wait also ends when the daemon dies, so its state is checked once more afterwards.
    running_ =
        daemon_.waitForStarted(5000) &&
        WaitFor([this] { return daemon_.state() != QProcess::Running || Answers(Address()); },
                15000) &&
        daemon_.state() == QProcess::Running;
}

PrivateSoundServer::~PrivateSoundServer()
{
    EndChild(daemon_);
}

QString PrivateSoundServer::Address() const
{
    return QString::fromStdString("unix:" + dir_.Path() + "run/native");
}

QProcessEnvironment PrivateSoundServer::ClientEnvironment() const
{
    // Starts out empty rather than from the system's environment: a program that needs PATH or
    // HOME must get them from the caller.
    QProcessEnvironment env;
    env.insert("PULSE_SERVER", Address());
    return env;
}

MonitorRecording::MonitorRecording(const PrivateSoundServer& server, int latencyMs)
    : file_(dir_.File("monitor.raw"))
{
    const QString file = QString::fromStdString(file_);
    EndsWithTheTest(parec_);
    parec_.setStandardOutputFile(file);
    parec_.setStandardErrorFile(QProcess::nullDevice());
    parec_.start("parec", {"--server", server.Address(), "--device=null.monitor", "--format=s16le",
                           "--rate=" + QString::number(kSinkRate), "--channels=2",
                           "--latency-msec=" + QString::number(latencyMs)});
    // On an error file_size returns the largest value there is, which is also above 0, so ec
    // decides.
    started_ = parec_.waitForStarted(5000) && WaitFor([&] {
                   std::error_code ec;
                   return std::filesystem::file_size(file.toStdString(), ec) > 0 && !ec;
               });
}

double MonitorRecording::RecordedMs() const
{
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(file_, ec);
    // A frame is 4 bytes, so a second is 176400 bytes: 88200 bytes read as 500 ms.
    return ec ? 0 : static_cast<double>(bytes) / (kSinkRate * 4) * 1000;
}

MonitorRecording::~MonitorRecording()
{
    EndChild(parec_);
}

std::vector<double> MonitorRecording::Stop()
{
    EndChild(parec_);
    return Levels();
}

std::vector<double> MonitorRecording::Levels() const
{
    return LevelsPer10Ms(ReadBytes(file_));
}

std::vector<double> LevelsPer10Ms(const std::string& s16Stereo)
{
    constexpr size_t kFrameBytes = 4;
    // 441 frames, 1764 bytes; an incomplete window at the end is dropped.
    constexpr size_t kWindowBytes = kSinkRate / 100 * kFrameBytes;
    std::vector<double> levels;
    for (size_t at = 0; at + kWindowBytes <= s16Stereo.size(); at += kWindowBytes) {
        double sum = 0;
        for (size_t i = at; i < at + kWindowBytes; i += 2) {
            const auto lo = static_cast<unsigned char>(s16Stereo[i]);
            const auto hi = static_cast<unsigned char>(s16Stereo[i + 1]);
            // Little-endian, with the cast restoring the sign: bytes 00 80 give -32768, thus -1.0.
            const double s = static_cast<int16_t>(lo | hi << 8) / 32768.0;
            sum += s * s;
        }
        const double rms = std::sqrt(sum / (kWindowBytes / 2));
        // The logarithm of 0 is minus infinity, so silence gets the floor instead. A single sample
        // of 1 among the window's 882 still reads about -119.8.
        levels.push_back(rms > 0 ? std::max(kSilenceDb, 20 * std::log10(rms)) : kSilenceDb);
    }
    return levels;
}

StartLevels ReadStartLevels(const std::vector<double>& levels)
{
    StartLevels r;
    const auto first =
        std::find_if(levels.begin(), levels.end(), [](double db) { return db > kSoundDb; });
    if (first == levels.end()) return r;
    r.firstSound = static_cast<int>(first - levels.begin());
    std::vector<double> after(first, levels.end());
    const auto loudest = std::max_element(after.begin(), after.end());
    r.loudestDb = *loudest;
    r.loudestAt = r.firstSound + static_cast<int>(loudest - after.begin());
    // nth_element reorders the copy, so the loudest place had to be taken before. Levels -120,
    // -30, -10, -20 give firstSound 1, loudestAt 2 and a median of -20; of an even count the upper
    // middle one is taken.
    std::nth_element(after.begin(), after.begin() + after.size() / 2, after.end());
    r.steadyDb = after[after.size() / 2];
    return r;
}

}  // namespace sorvel::test
