#pragma once
// The recorder window, made on first use. Bound in src/app/PlayerWindows.cpp (BindServices).
#include <string>

namespace sorvel {

class IRecorderService {
public:
    virtual ~IRecorderService() = default;
    virtual void ShowRecorder() = 0;
    // Records what plays (title "" names the file after it); the first time, when no recording
    // folder is set yet, only sets the folder and shows the window.
    virtual void StartRecording(const std::string& title) = 0;
    // A timed start: named after what plays; without a folder yet it records into the default
    // one, since nobody is there to choose.
    virtual void StartTimedRecording() { StartRecording({}); }
    virtual void StopRecording() = 0;
    virtual bool IsRecording() const = 0;
    // Plays the chosen (by default the last) recording.
    virtual void PlayLastRecording() = 0;
    // The program closes: recording stops and a conversion in progress is abandoned.
    virtual void CloseDown() { StopRecording(); }
};

class NullRecorderService : public IRecorderService {
public:
    void ShowRecorder() override {}
    void StartRecording(const std::string&) override {}
    void StopRecording() override {}
    bool IsRecording() const override { return false; }
    void PlayLastRecording() override {}
};

}  // namespace sorvel
